/*
 * Turns a plan report into the plan command's text or JSON and its exit status. RunPlanCommand
 * fetches one report and hands it to one of two printers, which read it without changing it. A
 * directories problem takes precedence over whatever the plan says, in both printers and in the
 * exit status. The text printer works from the coarsest obstacle to the finest and returns as soon
 * as nothing more can be told, while the JSON printer writes every top-level key each time and
 * puts null where a value is unknown.
 */
#include "cli/plan_command.h"

#include <set>

#include "cli/json_text.h"
#include "cli/run_words.h"

namespace tabmend::cli {

namespace {

using engine::PlanVerdict;
using engine::PlannedFolder;
using engine::PlannedUpdate;

// These words are the JSON values of "verdict", so changing one changes what readers of that
// output must match.
const char* VerdictName(PlanVerdict verdict) {
  switch (verdict) {
    case PlanVerdict::kNotNeeded: return "not-needed";
    case PlanVerdict::kNeeded: return "needed";
    case PlanVerdict::kFails: return "fails";
    case PlanVerdict::kPassedOver: return "passed-over";
  }
  // Each listed verdict returns above; this serves a value outside them and gives the function a
  // result on every path.
  return "not-needed";
}

// "data folder: submit 6; archub92\2001\: bcclaim 4, bcccodes 8"
std::string FolderText(const std::vector<PlannedFolder>& folders, bool records) {
  // The text built so far decides the separator, so "; " stands between folders and never before
  // the first. An empty list gives an empty string.
  std::string text;
  for (const PlannedFolder& f : folders) {
    text += (text.empty() ? "" : "; ") + FolderName(f.folder) + ":";
    for (std::size_t i = 0; i < f.tables.size(); ++i) {
      text += (i == 0 ? " " : ", ") + f.tables[i].table;
      // With `records` false the counts are left out altogether, "or more" included; the remark
      // about an earlier update is added either way.
      if (records) text += " " + std::to_string(f.tables[i].records) + (f.tables[i].at_least ? " or more" : "");
      if (f.tables[i].earlier_update) text += " (as an earlier update leaves it)";
    }
  }
  return text;
}

std::string ReleaseSource(const engine::UpdatePlan& plan) {
  return plan.release_from_text ? "the given release text" : "the file version of QUILLON.EXE";
}

}  // namespace

void PrintPlanText(const host::PlanReport& report, std::FILE* out) {
  const engine::UpdatePlan& plan = report.plan;
  // Nothing of the plan is consulted once the directories have a problem, so this is the only line
  // printed.
  if (!report.directories_problem.empty()) {
    std::fprintf(out, "the update would fail at once: %s\n", report.directories_problem.c_str());
    return;
  }
  // An interrupted update is a notice and not an end: the plan still follows. The journal's path
  // is joined without a separator, relying on UpdateDir ending in a backslash.
  if (plan.interrupted) {
    std::fprintf(out,
                 "an update was cut off: the run first puts back the tables its journal %s%s names "
                 "(the plan below looks at the tables as they are now)\n",
                 report.dirs.UpdateDir.c_str(), "replace.jnl");
  }
  if (!plan.release_found) {
    std::fprintf(out, "the update would fail: %s\n", plan.failure.c_str());
    return;
  }
  std::fprintf(out, "installed release %s (from %s)", plan.release.c_str(), ReleaseSource(plan).c_str());
  // Only kStart goes on to the list of updates and the totals; the other two kinds finish the
  // output here.
  switch (plan.first.kind) {
    case engine::FirstUpdate::kNothingToDo:
      std::fprintf(out, ": the tables are current, no update runs\n");
      return;
    case engine::FirstUpdate::kUnlisted:
      std::fprintf(out, "\nthe update would fail: %s\n", plan.failure.c_str());
      return;
    case engine::FirstUpdate::kStart:
      // A start number without an update of its own begins with the next.
      std::fprintf(out, ", first update %s\n",
                   UpdateName(plan.updates.empty() ? plan.first.start : plan.updates.front().number).c_str());
      break;
  }
  // The totals cover kNeeded updates alone. Tables and records are summed per update, but folders
  // are a set: if two updates each replace the same table of 6 records in the data folder, the
  // summary says 2 updates, 2 tables in 1 folder, 12 records.
  std::size_t needed = 0, tables = 0;
  long records = 0;
  bool at_least = false;
  std::set<std::string> folders;
  for (const PlannedUpdate& u : plan.updates) {
    const std::string name = UpdateName(u.number);
    switch (u.verdict) {
      case PlanVerdict::kNotNeeded: std::fprintf(out, "%s  not needed\n", name.c_str()); break;
      case PlanVerdict::kNeeded:
        // An introduction counts here as well, with any records it has, although its own line
        // leaves the record counts out.
        ++needed;
        for (const PlannedFolder& f : u.folders) {
          folders.insert(f.folder);
          tables += f.tables.size();
          for (const auto& t : f.tables) {
            records += t.records;
            // One count that is a lower bound makes the whole sum a lower bound, hence "at least"
            // in the summary.
            at_least = at_least || t.at_least;
          }
        }
        std::fprintf(out, "%s  %s  %s\n", name.c_str(), u.introduction ? "brings in" : "needed   ",
                     FolderText(u.folders, !u.introduction).c_str());
        break;
      case PlanVerdict::kPassedOver:
        std::fprintf(out, "%s  due, but this build passes over it: %s\n", name.c_str(),
                     FolderText(u.folders, !u.introduction).c_str());
        break;
      case PlanVerdict::kFails:
        // The folders are optional for a failing update; without them the line ends after the
        // message and "due in" is dropped.
        std::fprintf(out, "%s  would fail: %s%s%s\n", name.c_str(), u.message.c_str(),
                     u.folders.empty() ? "" : " -- due in ", FolderText(u.folders, false).c_str());
        break;
    }
  }
  std::fprintf(out, "plan: %zu update%s would replace or bring in %zu table%s in %zu folder%s, carrying %s%ld record%s",
               needed, needed == 1 ? "" : "s", tables, tables == 1 ? "" : "s", folders.size(),
               folders.size() == 1 ? "" : "s", at_least ? "at least " : "", records, records == 1 ? "" : "s");
  if (plan.failure.empty()) {
    std::fprintf(out, "\n");
  } else {
    // The last listed update is taken as the one where the run stops. back() needs a non-empty
    // list, so a plan that gets this far with a failure must hold at least one update.
    std::fprintf(out, "; then the run stops at %s and puts every table it replaced back as it was\n",
                 UpdateName(plan.updates.back().number).c_str());
  }
}

void PrintPlanJson(const host::PlanReport& report, std::FILE* out) {
  const engine::UpdatePlan& plan = report.plan;
  const context::DirectorySet& d = report.dirs;
  // Tells a report whose directories were found from one whose plan cannot be relied on; "current"
  // and "failure" below depend on it.
  const bool known = report.directories_problem.empty();
  std::string j = "{\n  \"installation\": {\"server\": " + JsonOrNull(d.ServerDir) +
                  ", \"install\": " + JsonOrNull(d.InstallDir) + ", \"data\": " + JsonOrNull(d.DataDir) +
                  "},\n";
  j += "  \"release\": " + (plan.release_found ? JsonString(plan.release) : std::string("null")) + ",\n";
  j += "  \"release_from\": " +
       std::string(!plan.release_found ? "null" : plan.release_from_text ? "\"text\"" : "\"QUILLON.EXE\"") +
       ",\n";
  // This is the start number itself, whereas the text form names the first update that exists from
  // there on. With start 90 and a first listed update 92, the JSON says 90 and the text
  // Update0092.
  j += "  \"first_update\": " +
       (plan.first.kind == engine::FirstUpdate::kStart ? std::to_string(plan.first.start) : std::string("null")) +
       ",\n";
  // "Nothing to do" counts as current only when the directories and the release were both found;
  // otherwise the kind alone would report a failed plan as up to date.
  j += std::string("  \"current\": ") +
       (known && plan.release_found && plan.first.kind == engine::FirstUpdate::kNothingToDo ? "true" : "false") +
       ",\n";
  j += std::string("  \"interrupted\": ") + (plan.interrupted ? "true" : "false") + ",\n";
  j += "  \"updates\": [";
  for (std::size_t i = 0; i < plan.updates.size(); ++i) {
    const PlannedUpdate& u = plan.updates[i];
    // The std::string around the separator is needed, since two string literals cannot be joined
    // with "+".
    j += std::string(i == 0 ? "" : ",") + "\n    {\"number\": " + std::to_string(u.number) +
         ", \"verdict\": \"" + VerdictName(u.verdict) + "\", \"introduction\": " +
         (u.introduction ? "true" : "false") + ", \"folders\": [";
    for (std::size_t k = 0; k < u.folders.size(); ++k) {
      const PlannedFolder& f = u.folders[k];
      j += std::string(k == 0 ? "" : ", ") + "{\"folder\": " + JsonString(f.folder) + ", \"tables\": [";
      for (std::size_t t = 0; t < f.tables.size(); ++t) {
        j += std::string(t == 0 ? "" : ", ") + "{\"table\": " + JsonString(f.tables[t].table) +
             ", \"records\": " + std::to_string(f.tables[t].records) +
             ", \"records_at_least\": " + (f.tables[t].at_least ? "true" : "false") +
             ", \"earlier_update\": " + (f.tables[t].earlier_update ? "true" : "false") + "}";
      }
      j += "]}";
    }
    j += "], \"message\": " + JsonOrNull(u.message) + "}";
  }
  // An empty list closes on the line that opened it as "[]"; otherwise the bracket gets a line of
  // its own.
  j += plan.updates.empty() ? "],\n" : "\n  ],\n";
  // The directories problem replaces the plan's own failure text. "would_succeed" follows from
  // this one string, so the two keys cannot contradict each other.
  const std::string failure = known ? plan.failure : report.directories_problem;
  j += "  \"failure\": " + JsonOrNull(failure) + ",\n";
  j += std::string("  \"would_succeed\": ") + (failure.empty() ? "true" : "false") + "\n}\n";
  std::fputs(j.c_str(), out);
}

int RunPlanCommand(const std::string& version_text, bool json) {
  const host::PlanReport report = host::PlanInstallation(platform::SystemOs(), version_text);
  if (json) {
    PrintPlanJson(report, stdout);
  } else {
    PrintPlanText(report, stdout);
  }
  // The same two texts that decide "would_succeed" in the JSON, so status 0 and true go together.
  // An interrupted earlier update does not by itself make the status 1.
  const bool fails = !report.directories_problem.empty() || !report.plan.failure.empty();
  return fails ? 1 : 0;
}

}  // namespace tabmend::cli
