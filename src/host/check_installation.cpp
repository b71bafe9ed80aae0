/*
 * Builds the report of the check from three passes that share one problem list:
 * maint::CheckInstallation fills it first, AddOldStructures adds the tables that updates would
 * still change, and AddInterruptedUpdate replaces the problems of tables named in a journal with
 * one entry for the cut-off update. The journal pass has to come last, because it can remove only
 * what the others have already added. The passes work with a read-only wrapper over the OS, and
 * the module state is made for this call alone.
 */
#include "host/check_installation.h"

#include <algorithm>
#include <cstdio>

#include "context/engine_instance.h"
#include "engine/old_structures.h"
#include "platform/ascii.h"
#include "platform/read_only_os.h"
#include "replace/journal.h"

namespace tabmend::host {

namespace {

// Pads to four digits, so 7 becomes "0007"; longer numbers are kept whole, and 16 bytes hold any
// 32-bit int with its sign.
std::string UpdateName(int number) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d", number);
  return text;
}

void AddOldStructures(context::Call& call, std::string_view version_text, CheckReport* report) {
  maint::InstallationCheck& check = report->check;
  const engine::OldStructures old = engine::FindOldStructures(call, version_text);
  const std::string exe = "QUILLON.EXE";
  if (!old.release_found) {
    check.problems.push_back(maint::MakeProblem(
        maint::ProblemKind::kRelease, maint::TableSource::kListed, check.dirs.ServerDir, exe,
        "neither a release text nor the file version of QUILLON.EXE gives the installed release"));
    return;
  }
  report->release = old.release;
  switch (old.first.kind) {
    case engine::FirstUpdate::kUnlisted:
      check.problems.push_back(maint::MakeProblem(
          maint::ProblemKind::kRelease, maint::TableSource::kListed, check.dirs.ServerDir, exe,
          "release " + old.release + " is not one the update knows"));
      return;
    case engine::FirstUpdate::kNothingToDo: return;
    case engine::FirstUpdate::kStart: report->first_update = old.first.start; break;
  }
  for (const engine::OldTable& t : old.tables) {
    std::string updates;
    // Joins the numbers for the message: 12 and 15 become "0012, 0015", and more than one turns
    // "update" into "updates" below.
    for (int number : t.updates) updates += (updates.empty() ? "" : ", ") + UpdateName(number);
    // An exact comparison of the folder text: anything but the DataDir spelling counts as an
    // archive.
    const maint::TableSource source = t.folder == check.dirs.DataDir ? maint::TableSource::kListed
                                                                      : maint::TableSource::kArchive;
    const std::string which = "(update" + std::string(t.updates.size() > 1 ? "s " : " ") + updates + ")";
    // A test counts a missing table as old; the update would then stop.
    if (t.brought_in) {
      check.problems.push_back(maint::MakeProblem(
          maint::ProblemKind::kOldStructure, source, t.folder, t.table,
          "the table is not there yet; release " + old.release + " brings it in " + which));
      continue;
    }
    // Comes after the brought_in case because such a table is missing too, and here it would be
    // reported as kMissingTable.
    if (!call.os.IsFile(t.folder + t.table)) {
      check.problems.push_back(maint::MakeProblem(
          maint::ProblemKind::kMissingTable, source, t.folder, t.table,
          "the table is not there, and the updates of release " + old.release + " need it " + which));
      continue;
    }
    check.problems.push_back(maint::MakeProblem(
        maint::ProblemKind::kOldStructure, source, t.folder, t.table,
        "its structure is older than release " + old.release + " expects " + which));
  }
}

// A cut-off update leaves its journal while live files are missing or only
// partly replaced; the next update or reindex puts them back first. Its
// tables are reported as that, not as damaged.
void AddInterruptedUpdate(platform::Os& os, maint::InstallationCheck* check) {
  const context::DirectorySet& d = check->dirs;
  // With an empty UpdateDir the bare journal name would be looked up in the current directory, so
  // that case leaves first.
  if (d.UpdateDir.empty() || !os.IsFile(d.UpdateDir + replace::kJournalName)) return;
  std::string text;
  replace::Journal journal;
  // Without a readable journal the tables it names are unknown, so the problems found earlier all
  // stay.
  if (!replace::ReadJournal(os, d.UpdateDir, &text) || !replace::ParseJournal(text, &journal)) {
    check->problems.push_back(maint::MakeProblem(
        maint::ProblemKind::kJournal, maint::TableSource::kListed, d.UpdateDir, replace::kJournalName,
        "an update was cut off, and its journal cannot be read, so no run finishes it by itself"));
    return;
  }
  std::vector<std::pair<std::string, std::string>> named;  // folder, upper-case base
  std::string tables;
  for (const replace::JournalFile& f : journal.files) {
    // A journal lists files, but tables are reported: "claims.dbf" and "claims.mdx" both give the
    // base "CLAIMS" and count once. The folder has to match the problem's folder exactly.
    const std::pair<std::string, std::string> table{d.DataDir + f.folder,
                                                    platform::AsciiUpper(f.name.substr(0, f.name.find('.')))};
    if (std::find(named.begin(), named.end(), table) != named.end()) continue;
    named.push_back(table);
    tables += (tables.empty() ? "" : ", ") + f.folder + f.name.substr(0, f.name.find('.'));
  }
  std::erase_if(check->problems, [&](const maint::Problem& p) {
    const std::pair<std::string, std::string> table{
        p.folder, platform::AsciiUpper(p.table.substr(0, p.table.find('.')))};
    return std::find(named.begin(), named.end(), table) != named.end();
  });
  check->problems.push_back(maint::MakeProblem(
      maint::ProblemKind::kInterrupted, maint::TableSource::kListed, d.UpdateDir, replace::kJournalName,
      "Update" + UpdateName(journal.update) + " was cut off while it replaced " + tables));
}

}  // namespace

CheckReport CheckInstallation(platform::Os& os, std::string_view version_text) {
  CheckReport report;
  platform::ReadOnlyOs read_only(&os);
  context::ModuleState state;
  context::Call call{read_only, state};
  try {
    if (maint::CheckInstallation(call, &report.check)) {
      AddOldStructures(call, version_text, &report);
      AddInterruptedUpdate(read_only, &report.check);
    }
  } catch (...) {
    // Problems found before the fault stay in the report.
    report.check.problems.push_back(maint::MakeProblem(maint::ProblemKind::kUnreadable,
                                                       maint::TableSource::kListed, "", "",
                                                       "the check stopped on an unexpected fault"));
  }
  // Outside the try block, so that the engine is closed after a fault as well.
  context::CloseEngine(call);
  return report;
}

}  // namespace tabmend::host
