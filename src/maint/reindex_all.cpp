#include "maint/reindex_all.h"

#include <vector>

#include "context/archive_folders.h"
#include "context/directories.h"
#include "context/engine_instance.h"
#include "platform/ascii.h"
#include "replace/recovery.h"
#include "xbase/table/header_repair.h"

namespace tabmend::maint {

namespace {

using context::AddTrailingBackslash;

const char* const kArchiveCorrupt =
    "\r\nThe claim archive is corrupt and will require manual repair or removal.";

// The part of a key or file name before its first "."; empty without one.
// A base therefore never holds "..", so a table path built from it cannot
// leave the folder it is joined to.
std::string BaseName(const std::string& name) {
  const std::size_t dot = name.find('.');
  return dot == std::string::npos ? std::string() : name.substr(0, dot);
}

// The folder part of a path, up to and including its last "\" or ":".
std::string FolderOf(const std::string& path) {
  const std::size_t cut = path.find_last_of("\\:");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string WithDetail(std::string message, const std::string& detail) {
  if (!detail.empty()) message += " [" + detail + "]";
  return message;
}

// Sets the error text and answers false, so that callers can stop with it.
bool Fail(context::Call& call, std::string message) {
  call.state.ErrorText = std::move(message);
  return false;
}

bool ReindexListed(context::Call& call, const std::vector<std::string>& keys,
                   const TableReindexer& reindex, std::string* detail) {
  const std::string& data = call.state.dirs.DataDir;
  for (const std::string& key : keys) {
    const std::string base = BaseName(key);
    if (!call.os.IsFile(data + base + ".DBF")) {
      return Fail(call, "Unable to locate database file: " + base + ".DBF");
    }
    if (call.os.IsFile(data + base + ".MDX")) {
      xbase::RepairTableHeader(call.os, data + base + ".DBF", true, true);
      if (!reindex(call, data, base, detail)) {
        return Fail(call, WithDetail("Unable to reindex database file: " + base + ".DBF", *detail));
      }
    } else if (!platform::EqualNoCase(base, kIndexOptionalTable)) {
      return Fail(call, "Unable to locate index file: " + base + ".MDX" +
                            "\r\nPerform a reindex of all database files in the File "
                            "Maintenance module before attempting this update again.");
    }
  }
  return true;
}

bool EndsWithDbf(const std::string& name) {
  return name.size() > 4 && platform::EqualNoCase(name.substr(name.size() - 4), ".DBF");
}

// Every table file of every claim archive folder, in the order the file
// system lists them.
std::vector<std::string> ArchiveTables(context::Call& call) {
  std::vector<std::string> files;
  std::vector<platform::DirEntry> entries;
  for (const std::string& folder : context::ArchiveFolders(call.os, call.state.dirs.DataDir)) {
    if (!call.os.ListDirectory(folder, &entries)) continue;
    for (const platform::DirEntry& e : entries) {
      if (EndsWithDbf(e.name)) files.push_back(folder + e.name);
    }
  }
  return files;
}

bool ReindexArchives(context::Call& call, const TableReindexer& reindex, std::string* detail) {
  for (const std::string& file : ArchiveTables(call)) {
    const std::string long_folder = FolderOf(file);
    const std::string base = BaseName(file.substr(long_folder.size()));
    // Without a short form the table cannot be reached the way it is opened;
    // an empty folder would name a file relative to the current directory.
    const std::string short_path = call.os.ShortPath(file);
    const std::string short_folder =
        short_path.empty() ? std::string() : AddTrailingBackslash(FolderOf(short_path));
    if (short_folder.empty() || !call.os.IsFile(short_folder + base + ".DBF")) {
      return Fail(call, "Unable to locate claim archive database file: " + long_folder + base +
                            ".DBF" + kArchiveCorrupt);
    }
    if (!call.os.IsFile(short_folder + base + ".MDX")) {
      return Fail(call, "Unable to locate claim archive index file: " + long_folder + base +
                            ".MDX" + kArchiveCorrupt);
    }
    xbase::RepairTableHeader(call.os, short_folder + base + ".DBF", true, true);
    if (!reindex(call, short_folder, base, detail)) {
      return Fail(call, WithDetail("Unable to reindex claim archive database file: " + long_folder +
                                       base + ".DBF",
                                   *detail));
    }
  }
  return true;
}

}  // namespace

bool ReindexAllDatabaseFiles(context::Call& call, const TableReindexer& reindex) {
  context::ModuleState& state = call.state;
  std::string detail;
  // Reindexing a table that a cut-off update left half replaced would
  // build on the wrong files; the journal's tables are put back first.
  if (!replace::FinishInterruptedReplacement(call.os, state.dirs, &state.ErrorText)) return false;

  std::string config = state.dirs.InstallDir + kConfigFileName;
  if (!call.os.IsFile(config)) config = state.dirs.ServerDir + kConfigFileName;
  if (!call.os.IsFile(config)) {
    return Fail(call, "Unable to locate system configuration file (QUILLON.INI).");
  }
  if (!context::OpenEngine(call)) return Fail(call, kNoEngineMessage);

  std::vector<std::string> keys;
  if (!call.os.IniSectionKeys(config, kTablesSection, &keys) || keys.empty()) {
    return Fail(call, "Database files list is empty.");
  }
  if (!ReindexListed(call, keys, reindex, &detail)) return false;
  if (!ReindexArchives(call, reindex, &detail)) return false;
  return state.ErrorText.empty();
}

}  // namespace tabmend::maint
