/*
 * Examines an installation and collects what is wrong as a list of problems, each with advice on
 * what to do. CheckInstallation reads the directories, confirms that the folders exist and opens
 * the engine, stopping at the first of these stages that fails. It then checks the tables that
 * QUILLON.INI lists, the other tables in the data folder, and those in the claim archive folders.
 * The upper-case names gathered in the first pass keep the second from checking a listed table
 * again. Findings go through MakeProblem, which picks the advice from kKinds.
 */
#include "maint/installation_check.h"

#include <algorithm>

#include "context/archive_folders.h"
#include "context/directories.h"
#include "context/engine_instance.h"
#include "maint/reindex_all.h"
#include "maint/table_check.h"

namespace tabmend::maint {

namespace {

constexpr const char* kRestore = "restore it from a backup";
constexpr const char* kReindex = "run `tabmend reindex`";
constexpr const char* kUnreached =
    "restore it from a backup (`tabmend reindex` reaches only the tables QUILLON.INI lists "
    "and the claim archive tables)";

// Every kind with its name and what to do about it, by where the table is:
// listed by QUILLON.INI, elsewhere in the data directory, in a claim archive.
struct KindRow {
  ProblemKind kind;
  const char* name;
  const char* action[3];
};

// The three texts of a row stand in the order listed, data folder, archive. An empty second or
// third text means that the first applies, so the first must be filled.
constexpr KindRow kKinds[] = {
    {ProblemKind::kDirectories, "directories",
     {"correct ServerDirectory, InstallDirectory and DataDirectory below "
      "HKEY_CURRENT_USER\\Software\\Tessaro\\Quillon\\General",
      "", ""}},
    {ProblemKind::kConfiguration, "configuration",
     {"restore QUILLON.INI from a backup or reinstall the application", "", ""}},
    {ProblemKind::kMissingTable, "missing-table",
     {kRestore, kRestore,
      "restore it from a backup, or repair or remove the claim archive folder by hand"}},
    {ProblemKind::kMissingIndex, "missing-index",
     {"rebuild it in the application's File Maintenance module (reindex all database files) "
      "or restore it from a backup",
      kUnreached, "the claim archive needs repair or removal by hand"}},
    {ProblemKind::kHeader, "header", {kReindex, kUnreached, kReindex}},
    {ProblemKind::kHeaderBeyondRepair, "header-beyond-repair", {kRestore, kRestore, kRestore}},
    {ProblemKind::kUnreadable, "unreadable", {kRestore, kRestore, kRestore}},
    {ProblemKind::kRecord, "record", {kRestore, kRestore, kRestore}},
    {ProblemKind::kMemo, "memo", {kRestore, kRestore, kRestore}},
    {ProblemKind::kIndex, "index", {kReindex, kUnreached, kReindex}},
    {ProblemKind::kOldStructure, "old-structure",
     {"run `tabmend update`", "run `tabmend update`", "run `tabmend update`"}},
    {ProblemKind::kRelease, "release",
     {"name the installed release with `--version`", "", ""}},
    {ProblemKind::kInterrupted, "interrupted-update",
     {"run `tabmend update` (or `tabmend reindex`): it first puts these tables back from their "
      "whole copies, then goes on as usual",
      "", ""}},
    {ProblemKind::kJournal, "unreadable-journal",
     {"copy each file the journal names back from the folder it names, delete the journal and "
      "run `tabmend update` again (the manual page tells how)",
      "", ""}},
};

const KindRow& RowOf(ProblemKind kind) {
  for (const KindRow& row : kKinds) {
    if (row.kind == kind) return row;
  }
  // A kind without a row would be reported under the first row's name and advice, so a new
  // ProblemKind needs its own row.
  return kKinds[0];
}

// Changes ASCII letters only and ignores the locale; other bytes pass through as they are.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperText(std::string s) {
  for (char& c : s) c = Upper(c);
  return s;
}

bool EndsWithDbf(const std::string& name) {
  // Needs at least one character before the extension. This also keeps the subtraction here, and
  // the one that strips the extension in CheckInstallation, from wrapping.
  return name.size() > 4 && UpperText(name.substr(name.size() - 4)) == ".DBF";
}

// The .dbf files of a folder, in the file system's order.
std::vector<std::string> TablesIn(platform::Os& os, const std::string& folder) {
  std::vector<platform::DirEntry> entries;
  std::vector<std::string> tables;
  // A folder that can't be listed counts as one without tables; no problem is recorded for it.
  if (!os.ListDirectory(folder, &entries)) return tables;
  for (const platform::DirEntry& e : entries) {
    if (!e.directory && EndsWithDbf(e.name)) tables.push_back(e.name);
  }
  return tables;
}

// Records a problem as kListed, which selects the first advice text; findings about tables in an
// archive call MakeProblem directly instead.
void Report(InstallationCheck* check, ProblemKind kind, std::string folder, std::string table,
            std::string detail) {
  check->problems.push_back(
      MakeProblem(kind, TableSource::kListed, std::move(folder), std::move(table), std::move(detail)));
}

bool FoldersExist(platform::Os& os, InstallationCheck* check) {
  const context::DirectorySet& d = check->dirs;
  const struct {
    const std::string* dir;
    const char* what;
  } recorded[] = {{&d.ServerDir, "server"}, {&d.InstallDir, "install"}, {&d.DataDir, "data"}};
  // The loop goes on after a missing folder so that one run reports all of them.
  bool all = true;
  for (const auto& r : recorded) {
    if (!context::IsDirectory(os, *r.dir)) {
      Report(check, ProblemKind::kDirectories, *r.dir, "",
             std::string("the ") + r.what + " folder does not exist");
      all = false;
    }
  }
  return all;
}

// The tables QUILLON.INI lists, as "BASE.DBF"; the bases in `listed`.
void CheckListed(context::Call& call, InstallationCheck* check, std::vector<std::string>* listed) {
  const context::DirectorySet& d = check->dirs;
  // File names are appended directly, so the directory texts must end in a backslash. The install
  // folder's copy wins, and the server folder is tried only when that one is missing.
  check->config = d.InstallDir + kConfigFileName;
  if (!call.os.IsFile(check->config)) check->config = d.ServerDir + kConfigFileName;
  if (!call.os.IsFile(check->config)) {
    // Leaves config empty when neither file exists, so a path in it names a file that was found.
    check->config.clear();
    Report(check, ProblemKind::kConfiguration, d.InstallDir, kConfigFileName,
           "QUILLON.INI is in neither the install nor the server folder");
    return;
  }
  std::vector<std::string> keys;
  if (!call.os.IniSectionKeys(check->config, kTablesSection, &keys) || keys.empty()) {
    // Keeps the backslash: "C:\Q\QUILLON.INI" gives the folder "C:\Q\".
    const std::size_t cut = check->config.find_last_of('\\');
    Report(check, ProblemKind::kConfiguration, check->config.substr(0, cut + 1), kConfigFileName,
           "its section [Database Tables] lists no table");
    return;
  }
  for (const std::string& key : keys) {
    // As reindex reads it: the key up to its first "."; none gives no name.
    const std::size_t dot = key.find('.');
    // Key "CLAIMS.DBF" gives base "CLAIMS" and table "CLAIMS.DBF". Key "CLAIMS" has no dot, so the
    // base is empty and the file looked for is ".DBF".
    const std::string base = dot == std::string::npos ? std::string() : key.substr(0, dot);
    const std::string table = base + ".DBF";
    // Stored in upper case because the scan of the data folder compares upper-case stems.
    listed->push_back(UpperText(base));
    if (!call.os.IsFile(d.DataDir + table)) {
      Report(check, ProblemKind::kMissingTable, d.DataDir, table,
             "QUILLON.INI lists it (key " + key + ") but the file is not there");
      continue;
    }
    // The flag is true for every listed table except kIndexOptionalTable. Unlisted tables in the
    // data folder pass false, and archive tables pass true.
    CheckTable(call, d.DataDir, table, TableSource::kListed,
               UpperText(base) != kIndexOptionalTable, check);
  }
}

}  // namespace

const char* KindName(ProblemKind kind) { return RowOf(kind).name; }

Problem MakeProblem(ProblemKind kind, TableSource source, std::string folder, std::string table,
                    std::string detail) {
  const KindRow& row = RowOf(kind);
  // The enum value is the column number, so the order of TableSource must match the order of the
  // texts in kKinds.
  const char* action = row.action[static_cast<int>(source)];
  if (*action == '\0') action = row.action[0];
  return {std::move(folder), std::move(table), kind, std::move(detail), action};
}

// A table is sound when no recorded problem names it, so the answer means something only once the
// check has run.
bool InstallationCheck::TableSound(const CheckedTable& t) const {
  return std::none_of(problems.begin(), problems.end(), [&](const Problem& p) {
    // Table names are compared without regard to case, since listed tables are recorded as
    // "BASE.DBF" while scanned ones keep the file system's spelling. The folder must match
    // exactly.
    return p.folder == t.folder && UpperText(p.table) == UpperText(t.table);
  });
}

// False means that the check could not get as far as the tables; true means that it ran to the
// end, even if it found problems. It doesn't call CloseEngine itself, so the caller has to.
bool CheckInstallation(context::Call& call, InstallationCheck* check) {
  const bool read = context::ReadDirectories(call.os, call.state.dirs);
  // Copied before the result is tested, so the report shows whatever was read even on failure.
  check->dirs = call.state.dirs;
  if (!read) {
    Report(check, ProblemKind::kDirectories, "", "",
           "the registry does not record the installation's folders (InstallDirectory and "
           "DataDirectory, or a DataDirectory with a parent folder)");
    return false;
  }
  if (!FoldersExist(call.os, check)) return false;
  if (!context::OpenEngine(call)) {
    Report(check, ProblemKind::kUnreadable, "", "", kNoEngineMessage);
    return false;
  }

  std::vector<std::string> listed;
  CheckListed(call, check, &listed);
  const std::string& data = check->dirs.DataDir;
  for (const std::string& table : TablesIn(call.os, data)) {
    // Only the extension is cut, so "OLD.CLAIMS.DBF" has the stem "OLD.CLAIMS". A listed base
    // holds no dot, so such a file is treated as unlisted.
    const std::string stem = UpperText(table.substr(0, table.size() - 4));
    if (std::find(listed.begin(), listed.end(), stem) != listed.end()) continue;
    CheckTable(call, data, table, TableSource::kDataFolder, false, check);
  }
  for (const std::string& folder : context::ArchiveFolders(call.os, data)) {
    for (const std::string& table : TablesIn(call.os, folder)) {
      // Reindex takes the name up to its first "." and stops when that
      // table is not there.
      const std::string base = table.substr(0, table.find('.'));
      // The lengths differ only when the name has an earlier dot. "CLAIMS.DBF" has 6 + 4 = 10
      // characters and skips the test; "OLD.CLAIMS.DBF" has 14 against 3 + 4, so "OLD.DBF" must
      // exist.
      if (base.size() + 4 != table.size() && !call.os.IsFile(folder + base + ".DBF")) {
        check->problems.push_back(MakeProblem(ProblemKind::kMissingTable, TableSource::kArchive,
                                              folder, base + ".DBF",
                                              "reindex looks " + table + " up as " + base +
                                                  ".DBF, which is not there"));
      }
      // The file is still checked under its own full name, whether or not the shortened one was
      // found.
      CheckTable(call, folder, table, TableSource::kArchive, true, check);
    }
  }
  return true;
}

}  // namespace tabmend::maint
