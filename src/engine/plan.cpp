/*
 * Predicts an update run by walking the catalogue in order and repeating the run's tests and
 * checks with reads alone. PlanUpdates settles the release and the first update, then gives each
 * row to one Planner, which plans it as a replacement or an introduction. What links the rows is
 * placed_: a row found needed records there the clone folder and record count of its tables, and
 * later rows look there before they turn to the live tables. Rows must therefore go through the
 * same Planner in catalogue order, and the first that fails ends the plan.
 */
#include "engine/plan.h"

#include <map>

#include "context/archive_folders.h"
#include "context/update_message.h"
#include "engine/catalogue.h"
#include "engine/catalogue_updates.h"
#include "context/trim.h"
#include "engine/update_structures.h"
#include "replace/journal.h"
#include "replace/replacement.h"
#include "replace/update_needed.h"
#include "xbase/opened_table.h"

namespace tabmend::engine {

namespace {

using replace::MemoRule;

// A table an earlier update of the plan puts into a folder.
struct Placed {
  std::string clone;  // the clone folder holding its structure
  long records = 0;
  bool at_least = false;  // a conversion adds to `records`
};

// The installation as the run would find it at each update: the live
// tables, except where an earlier update of the plan placed a new one.
class Planner {
 public:
  explicit Planner(context::Call& call) : call_(call), dirs_(call.state.dirs) {}

  PlannedUpdate Plan(const CatalogueRow& row);

 private:
  // The parts join without a separator because a folder is either empty or ends in one: "" with
  // "claims" gives "claims", "archub92\2004\" with "claims" gives "archub92\2004\claims". Case
  // counts, so rows must spell a table alike.
  static std::string Key(const std::string& folder, std::string_view base) {
    return folder + std::string(base);
  }
  const Placed* PlacedAt(const std::string& folder, std::string_view base) const {
    auto it = placed_.find(Key(folder, base));
    return it == placed_.end() ? nullptr : &it->second;
  }
  // The folder that holds the table the run would find.
  std::string Location(const std::string& folder, std::string_view base) const {
    const Placed* p = PlacedAt(folder, base);
    return p != nullptr ? p->clone : dirs_.DataDir + folder;
  }
  // For a placed table this looks in the clone folder, so a table that an earlier introduction
  // brings in counts as present while the data folder still lacks it.
  bool HasFile(const std::string& folder, std::string_view base, std::string_view ext) {
    return call_.os.IsFile(Location(folder, base) + std::string(base) + std::string(ext));
  }
  bool Needed(const replace::NeedTest& test, const std::string& folder);
  std::vector<std::string> Folders(const CatalogueRow& row);
  long Records(const std::string& folder, std::string_view base);
  bool Opens(const std::string& folder, std::string_view base);
  PlannedUpdate PlanReplacement(const CatalogueRow& row, Readiness readiness);
  PlannedUpdate PlanIntroduction(const CatalogueRow& row, Readiness readiness);

  context::Call& call_;
  const context::DirectorySet& dirs_;
  // Written only once a row has passed all its checks; a row that is passed over leaves later rows
  // looking at what was there before it.
  std::map<std::string, Placed> placed_;
};

bool Planner::Needed(const replace::NeedTest& test, const std::string& folder) {
  if (test.optional_table && !HasFile("", test.table, ".dbf")) return false;
  const std::string where = test.where == replace::NeedWhere::kDataDir ? "" : folder;
  // The optional table and the folder are settled above against the planned state, so the copy of
  // the test drops both choices and is pointed at one exact location: the clone folder for a
  // placed table, the live folder otherwise.
  replace::NeedTest at = test;
  at.optional_table = false;
  at.where = replace::NeedWhere::kFolder;
  return replace::UpdateNeeded(call_, at, Location(where, test.table));
}

// "" and, for claim tables, every archive folder holding the marker table.
std::vector<std::string> Planner::Folders(const CatalogueRow& row) {
  std::vector<std::string> folders{""};
  if (row.marker.empty()) return folders;
  const std::string_view marker = row.marker.substr(0, row.marker.find('.'));
  for (const std::string& full : context::ArchiveFolders(call_.os, dirs_.DataDir)) {
    const std::string name = full.substr(dirs_.DataDir.size());
    if (HasFile(name, marker, ".dbf")) folders.push_back(name);
  }
  return folders;
}

// The records the field copy carries: those not marked deleted.
long Planner::Records(const std::string& folder, std::string_view base) {
  // The clone supplies only the structure, so the count stored when the table was placed is used:
  // 120 live records stay 120 through two replacements.
  if (const Placed* p = PlacedAt(folder, base)) return p->records;
  xbase::OpenedTable opened{call_.state.EngineHandle};
  // A table that does not open counts as 0 here without failing the plan; for a row that gets that
  // far, Opens decides after the file checks.
  if (!opened.Open(dirs_.DataDir + folder + std::string(base) + ".dbf")) return 0;
  long live = 0;
  for (int at = xbase::d4top(opened.table()); at == xbase::r4success;
       at = xbase::d4skip(opened.table(), 1)) {
    if (xbase::d4deleted(opened.table()) == 0) ++live;
  }
  return live;
}

// As the run checks before it clears a backup: the live table opens with
// its index. A table an earlier update placed is a filled clone table.
bool Planner::Opens(const std::string& folder, std::string_view base) {
  if (PlacedAt(folder, base) != nullptr) return true;
  const std::string path = dirs_.DataDir + folder + std::string(base);
  xbase::OpenedTable opened{call_.state.EngineHandle};
  return opened.Open(path + ".dbf", path + ".mdx");
}

PlannedUpdate Planner::PlanReplacement(const CatalogueRow& row, Readiness readiness) {
  PlannedUpdate plan;
  plan.number = row.number;
  auto fail = [&](std::string_view text) {
    plan.verdict = PlanVerdict::kFails;
    plan.message = context::UpdateMessage(row.number, text);
    return plan;
  };
  const std::vector<std::string> names = Folders(row);
  std::vector<bool> marked(names.size(), false);
  bool any = false;
  // One test in the data directory itself decides for every folder, so the archives are marked or
  // left out together with it.
  if (row.kind == Template::kAllFolder) {
    any = Needed(row.test, "");
    marked.assign(names.size(), any);
  } else {
    // Needed stands left of || so that it runs for every folder; the other way round, the first
    // true would leave later folders unmarked. A current main folder and two old archives give
    // false, true, true.
    for (std::size_t i = 0; i < names.size(); ++i) any = (marked[i] = Needed(row.test, names[i])) || any;
  }
  if (!any) return plan;

  const std::size_t count = row.TableCount();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!marked[i]) continue;
    PlannedFolder folder{names[i], {}};
    for (std::size_t t = 0; t < count; ++t) {
      const Placed* placed = PlacedAt(names[i], row.tables[t]);
      folder.tables.push_back({std::string(row.tables[t]), Records(names[i], row.tables[t]),
                               placed != nullptr && placed->at_least, placed != nullptr});
    }
    plan.folders.push_back(std::move(folder));
  }
  if (readiness == Readiness::kPassedOver) {
    plan.verdict = PlanVerdict::kPassedOver;
    return plan;
  }
  // The run stops before it looks any further.
  if (readiness == Readiness::kStopsIfNeeded) return fail(context::kCannotConvert);

  // The checks the run makes before it writes anything, in its order.
  if (row.locate) {
    // Looks in all folders, marked or not: a missing index in an archive that needs no update
    // still stops this one.
    for (const std::string& f : names) {
      for (std::size_t t = 0; t < count; ++t) {
        if (!HasFile(f, row.tables[t], ".dbf") || !HasFile(f, row.tables[t], ".mdx")) {
          return fail(context::kCannotLocate);
        }
      }
    }
  }
  const std::string clone = replace::CloneFolder(dirs_, row.clone);
  std::vector<std::string> clone_files, live_files;
  for (std::size_t t = 0; t < count; ++t) {
    const std::string base(row.tables[t]);
    clone_files.push_back(base + ".dbf");
    if (row.memo == MemoRule::kYes) clone_files.push_back(base + ".dbt");
    clone_files.push_back(base + ".mdx");
  }
  for (const std::string& file : clone_files) {
    if (!call_.os.IsFile(clone + file)) return fail(context::kCannotCopyClone);
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!marked[i]) continue;
    for (std::size_t t = 0; t < count; ++t) {
      const bool complete = HasFile(names[i], row.tables[t], ".dbf") &&
                            (row.memo != MemoRule::kYes || HasFile(names[i], row.tables[t], ".dbt")) &&
                            HasFile(names[i], row.tables[t], ".mdx");
      if (!complete) return fail(context::kCannotBackUp);
    }
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!marked[i]) continue;
    for (std::size_t t = 0; t < count; ++t) {
      // A separate pass, because missing files in any marked folder are reported before a table
      // that does not open: if the first folder's table fails to open and the second lacks its
      // .mdx, the message is kCannotBackUp.
      if (!Opens(names[i], row.tables[t])) return fail(context::kCannotCopyFields);
    }
  }

  plan.verdict = PlanVerdict::kNeeded;
  for (const PlannedFolder& f : plan.folders) {
    for (std::size_t t = 0; t < f.tables.size(); ++t) {
      // A conversion fills the related tables (all but the first) of its
      // update from the first one's records.
      const bool grows = f.tables[t].at_least || (row.conversion != Conversion::kNone && t > 0);
      placed_[Key(f.folder, f.tables[t].table)] = {clone, f.tables[t].records, grows};
    }
  }
  return plan;
}

PlannedUpdate Planner::PlanIntroduction(const CatalogueRow& row, Readiness readiness) {
  PlannedUpdate plan;
  plan.number = row.number;
  plan.introduction = true;
  const std::string clone = replace::CloneFolder(dirs_, row.clone);
  for (const std::string& f : Folders(row)) {
    PlannedFolder folder{f, {}};
    for (std::size_t t = 0; t < row.TableCount(); ++t) {
      if (!HasFile(f, row.tables[t], ".dbf")) folder.tables.push_back({std::string(row.tables[t]), 0, false, false});
    }
    if (!folder.tables.empty()) plan.folders.push_back(std::move(folder));
  }
  if (plan.folders.empty()) return plan;
  // Unlike a replacement, an introduction that is not built is passed over even when its readiness
  // is kStopsIfNeeded.
  if (readiness != Readiness::kBuilt) {
    plan.verdict = PlanVerdict::kPassedOver;
    return plan;
  }
  for (const PlannedFolder& f : plan.folders) {
    for (const PlannedTable& t : f.tables) {
      if (!call_.os.IsFile(clone + t.table + ".dbf") || !call_.os.IsFile(clone + t.table + ".mdx")) {
        plan.verdict = PlanVerdict::kFails;
        plan.message = context::UpdateMessage(row.number, context::kCannotInstall);
        return plan;
      }
    }
  }
  plan.verdict = PlanVerdict::kNeeded;
  for (const PlannedFolder& f : plan.folders) {
    // Introduced tables start empty, so a later replacement in the same plan counts 0 records for
    // them.
    for (const PlannedTable& t : f.tables) placed_[Key(f.folder, t.table)] = {clone, 0, false};
  }
  return plan;
}

PlannedUpdate Planner::Plan(const CatalogueRow& row) {
  const Readiness readiness = ReadinessOf(row);
  return row.kind == Template::kIntroduction ? PlanIntroduction(row, readiness)
                                             : PlanReplacement(row, readiness);
}

}  // namespace

UpdatePlan PlanUpdates(context::Call& call, std::string_view version_text) {
  UpdatePlan plan;
  // Only noted: the tests below still read the files as they are now, before any table is put
  // back.
  plan.interrupted = call.os.IsFile(call.state.dirs.UpdateDir + replace::kJournalName);
  plan.release_from_text = !context::Trim(version_text).empty();
  ReleaseNumber release;
  if (!InstalledRelease(call, version_text, &release)) {
    plan.failure = kNoReleaseMessage;
    return plan;
  }
  plan.release_found = true;
  plan.release = ReleaseToText(release);
  plan.first = FirstUpdateFor(release);
  if (plan.first.kind == FirstUpdate::kUnlisted) {
    plan.failure = "Invalid QUILLON.EXE version number [" + plan.release + "].";
  }
  // Leaves for kNothingToDo with an empty failure, which means success, and for kUnlisted with the
  // text set above.
  if (plan.first.kind != FirstUpdate::kStart) return plan;

  Planner planner(call);
  for (const CatalogueRow& row : Catalogue()) {
    if (row.number < plan.first.start) continue;
    plan.updates.push_back(planner.Plan(row));
    if (plan.updates.back().verdict == PlanVerdict::kFails) {
      plan.failure = plan.updates.back().message;
      break;
    }
  }
  return plan;
}

}  // namespace tabmend::engine
