/*
 * Renders one installation check as lines or as a JSON object and turns its verdict into an exit
 * status. RunCheckCommand gets the report from host::CheckInstallation and hands it to one of the
 * two printers, which only read it. Printers and exit status alike take the verdict from the
 * check's own sound() and TableSound(), so they cannot disagree about it.
 */
#include "cli/check_command.h"

#include <set>

#include "cli/json_text.h"

namespace tabmend::cli {

namespace {

const char* SourceName(maint::TableSource source) {
  switch (source) {
    case maint::TableSource::kListed: return "listed";
    case maint::TableSource::kDataFolder: return "data";
    case maint::TableSource::kArchive: return "archive";
  }
  return "listed";
}

// The separator goes in front of the elements after the first, so an empty list gives [] and the
// tags A and B give ["A", "B"].
std::string Strings(const std::vector<std::string>& list) {
  std::string out = "[";
  for (std::size_t i = 0; i < list.size(); ++i) out += (i == 0 ? "" : ", ") + JsonString(list[i]);
  return out + "]";
}

// Asks about the tables one by one; subtracting the number of problems would not do, since a
// problem may name no table.
std::size_t SoundTables(const maint::InstallationCheck& check) {
  std::size_t n = 0;
  for (const maint::CheckedTable& t : check.tables) n += check.TableSound(t) ? 1 : 0;
  return n;
}

}  // namespace

void PrintCheckText(const host::CheckReport& report, std::FILE* out) {
  const maint::InstallationCheck& check = report.check;
  for (const maint::Problem& p : check.problems) {
    // Folder and table are joined with nothing between them, so a separator has to be part of the
    // folder text. With both empty the problem is put down to the installation as a whole.
    const std::string where = p.folder + p.table;
    std::fprintf(out, "%s: %s -- %s\n", where.empty() ? "installation" : where.c_str(),
                 p.detail.c_str(), p.action.c_str());
  }
  // A set, so that a folder holding several tables counts once in the summary.
  std::set<std::string> folders;
  for (const maint::CheckedTable& t : check.tables) folders.insert(t.folder);
  for (const maint::CheckedTable& t : check.tables) {
    for (const std::string& note : t.notes) {
      std::fprintf(out, "note: %s%s %s\n", t.folder.c_str(), t.table.c_str(), note.c_str());
    }
  }
  const std::string release = report.release.empty() ? "" : ", release " + report.release;
  if (check.sound()) {
    std::fprintf(out, "sound: %zu table%s in %zu folder%s%s\n", check.tables.size(),
                 check.tables.size() == 1 ? "" : "s", folders.size(), folders.size() == 1 ? "" : "s",
                 release.c_str());
  } else {
    std::fprintf(out, "not sound: %zu problem%s; %zu of %zu tables sound%s\n",
                 check.problems.size(), check.problems.size() == 1 ? "" : "s",
                 SoundTables(check), check.tables.size(), release.c_str());
  }
}

void PrintCheckJson(const host::CheckReport& report, std::FILE* out) {
  const maint::InstallationCheck& check = report.check;
  const context::DirectorySet& d = check.dirs;
  std::string j = "{\n  \"installation\": {";
  // Empty texts and a first_update of 0 become null, so that a reader can tell "not known" from a
  // value.
  j += "\"server\": " + JsonOrNull(d.ServerDir) + ", \"install\": " + JsonOrNull(d.InstallDir) +
       ", \"data\": " + JsonOrNull(d.DataDir) + ", \"config\": " + JsonOrNull(check.config) +
       ", \"release\": " + JsonOrNull(report.release) + ", \"first_update\": " +
       (report.first_update == 0 ? std::string("null") : std::to_string(report.first_update)) + "},\n";
  j += "  \"tables\": [";
  for (std::size_t i = 0; i < check.tables.size(); ++i) {
    const maint::CheckedTable& t = check.tables[i];
    // The std::string is needed: without it the first + would join two char pointers, which does
    // not compile.
    j += std::string(i == 0 ? "" : ",") + "\n    {\"folder\": " + JsonString(t.folder) +
         ", \"table\": " + JsonString(t.table) + ", \"source\": \"" + SourceName(t.source) +
         "\", \"opened\": " + (t.opened ? "true" : "false") +
         ", \"records\": " + std::to_string(t.records) +
         ", \"memo_fields\": " + std::to_string(t.memo_fields) + ", \"tags\": " + Strings(t.tags) +
         ", \"notes\": " + Strings(t.notes) +
         ", \"sound\": " + (check.TableSound(t) ? "true" : "false") + "}";
  }
  // An empty list closes on the same line as its bracket, a filled one on a line of its own.
  j += check.tables.empty() ? "],\n" : "\n  ],\n";
  j += "  \"problems\": [";
  for (std::size_t i = 0; i < check.problems.size(); ++i) {
    const maint::Problem& p = check.problems[i];
    j += std::string(i == 0 ? "" : ",") + "\n    {\"folder\": " + JsonString(p.folder) +
         ", \"table\": " + JsonString(p.table) + ", \"kind\": " + JsonString(maint::KindName(p.kind)) +
         ", \"detail\": " + JsonString(p.detail) + ", \"action\": " + JsonString(p.action) + "}";
  }
  j += check.problems.empty() ? "],\n" : "\n  ],\n";
  j += std::string("  \"sound\": ") + (check.sound() ? "true" : "false") + "\n}\n";
  std::fputs(j.c_str(), out);
}

int RunCheckCommand(const std::string& version_text, bool json) {
  const host::CheckReport report = host::CheckInstallation(platform::SystemOs(), version_text);
  if (json) {
    PrintCheckJson(report, stdout);
  } else {
    PrintCheckText(report, stdout);
  }
  return report.check.sound() ? 0 : 1;
}

}  // namespace tabmend::cli
