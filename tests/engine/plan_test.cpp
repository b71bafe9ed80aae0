#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <tuple>

#include "engine/catalogue.h"
#include "host/entry_rules.h"
#include "host/frame.h"
#include "host/plan_installation.h"
#include "support/file_snapshot.h"
#include "support/temp_dir.h"
#include "support/test_os.h"
#include "tools/installation_writer.h"
#include "xbase/table_calls.h"
#include "../replace/host_block.h"
#include "replace/history_site.h"

namespace tabmend {
namespace {

// One update's work in one folder: the tables and the records they carry.
using Work = std::tuple<int, std::string, std::vector<std::pair<std::string, long>>>;

// Keeps what a real run did, in the plan's terms.
class Recorder final : public context::RunObserver {
 public:
  std::vector<Work> work;
  void TableCopied(const std::string&, const std::string& base, long records) override {
    copied_.push_back({base, records});
  }
  void FolderReplaced(int number, const std::string& folder,
                      const std::vector<std::string>& tables) override {
    std::vector<std::pair<std::string, long>> carried(copied_.begin(),
                                                      copied_.begin() + static_cast<long>(tables.size()));
    copied_.erase(copied_.begin(), copied_.begin() + static_cast<long>(tables.size()));
    work.emplace_back(number, folder, carried);
  }

 private:
  std::vector<std::pair<std::string, long>> copied_;
};

// The plan's work; where it knows only the least a copy carries (records
// a conversion adds), the count the run gave is taken if it is no less.
std::vector<Work> PlannedWork(const engine::UpdatePlan& plan, const std::vector<Work>& done = {}) {
  std::vector<Work> work;
  for (const engine::PlannedUpdate& u : plan.updates) {
    if (u.verdict != engine::PlanVerdict::kNeeded || u.introduction) continue;
    for (const engine::PlannedFolder& f : u.folders) {
      std::vector<std::pair<std::string, long>> tables;
      for (std::size_t i = 0; i < f.tables.size(); ++i) {
        const engine::PlannedTable& t = f.tables[i];
        long records = t.records;
        const std::size_t k = work.size();
        if (t.at_least && k < done.size() && std::get<0>(done[k]) == u.number &&
            std::get<1>(done[k]) == f.folder && i < std::get<2>(done[k]).size() &&
            std::get<2>(done[k])[i].second >= t.records) {
          records = std::get<2>(done[k])[i].second;
        }
        tables.emplace_back(t.table, records);
      }
      work.emplace_back(u.number, f.folder, tables);
    }
  }
  return work;
}

// Every entry below `root` (folders too) and every file's bytes.
std::pair<std::set<std::string>, testing::FileSnapshot> Tree(const std::string& root) {
  std::set<std::string> entries;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    entries.insert((e.is_directory() ? "d " : "f ") + e.path().string());
  }
  return {entries, testing::SnapshotFiles(root)};
}

struct Plan : testing::HistorySite {


  // A fresh installation as it stood before update `before`, with
  // `archives` claim archive folders below each root.
  void Install(int before, int archives, bool exact = false) {
    for (const char* dir : {"server", "install", "data"}) {
      std::filesystem::remove_all(tmp.at(dir));
      std::filesystem::create_directories(tmp.at(dir));
    }
    xbase::Engine* engine = xbase::code4initP(platform::SystemOs());
    std::string error;
    ASSERT_TRUE(tools::WriteCloneFolders(engine, history, Win("server\\"), &error)) << error;
    ASSERT_TRUE(tools::WriteDataTables(engine, history, Win("data\\"), before, 3, &error, exact)) << error;
    if (archives > 0) {
      ASSERT_TRUE(tools::WriteArchiveFolders(engine, history, Win("data\\"), before, archives, 2, &error))
          << error;
    }
    xbase::code4initUndo(engine);
  }

  // The real run, with what it did recorded; its failure text, or "".
  std::string Run(const char* release, Recorder* recorder) {
    testing::HostBlock block(release);
    context::Call call{os, state, recorder};
    host::RunEntry(call, &block.params, host::UpdateDatabaseStructuresRules(&block.params));
    return block.Error();
  }
};

// From installations of many ages, with and without archive folders, the
// plan changes nothing, and then the run does exactly what it said: the
// same updates in the same folders with the same tables and records, and
// the same failure text.
TEST_F(Plan, ChangesNothingAndAgreesWithTheRun) {
  const struct {
    int before;
    const char* release;
    int archives;
  } cases[] = {
      {92, "1.65.0.100", 0},   {92, "1.65.0.100", 2},  {107, "1.70.0.100", 2},
      {139, "1.83.0.200", 1},  {150, "1.90.0.100", 2}, {165, "2.11.0.100", 2},
      {190, "2.24.0.100", 1},  {203, "3.1.0.0", 2},    {10000, "3.5.0.0", 1},
      {150, "2.30.0.100", 1},  // a late release over old tables: only its updates are made
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.before) + " " + c.release);
    Install(c.before, c.archives);
    const auto before = Tree(tmp.path());
    const host::PlanReport report = host::PlanInstallation(os, c.release);
    EXPECT_EQ(Tree(tmp.path()), before) << "the plan changed the installation";
    ASSERT_EQ(report.directories_problem, "");
    ASSERT_TRUE(report.plan.release_found);

    Recorder recorder;
    const std::string failure = Run(c.release, &recorder);
    EXPECT_EQ(report.plan.failure, failure);
    EXPECT_EQ(PlannedWork(report.plan, recorder.work), recorder.work);
  }
}

// Each failure the plan can foresee, with the message the run then gives.
TEST_F(Plan, ForeseesTheRunsFailure) {
  const struct {
    const char* name;
    const char* remove;  // below the root
    const char* message;
  } cases[] = {
      {"locate check", "data/bcprov.mdx", "Update0159- Unable to locate table files in data directory."},
      {"clone table", "server/update/clone/updt0060/facility.mdx", "Update0160- Unable to copy clone table files."},
      {"live table", "data/isec.dbf", "Update0202- Unable to backup table files prior to update."},
      {"live memo", "data/bsprov.dbt", "Update0174- Unable to backup table files prior to update."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Install(150, 1);
    std::filesystem::remove(tmp.at(c.remove));
    const host::PlanReport report = host::PlanInstallation(os, "1.90.0.100");
    EXPECT_EQ(report.plan.failure, c.message);
    ASSERT_FALSE(report.plan.updates.empty());
    EXPECT_EQ(report.plan.updates.back().verdict, engine::PlanVerdict::kFails);
    Recorder recorder;
    EXPECT_EQ(Run("1.90.0.100", &recorder), c.message);
  }
}

// A later update's test is made on the table an earlier update puts in: a
// clone of 0092 that already has 0104's field makes 0104 unneeded, though
// the live table still lacks the field.
TEST_F(Plan, LaterTestsSeeTheTablesEarlierUpdatesPutIn) {
  Install(92, 0, /*exact=*/true);
  for (const char* ext : {".dbf", ".mdx"}) {
    std::filesystem::copy_file(tmp.at(std::string("server/update/clone/updt0039/submit") + ext),
                               tmp.at(std::string("server/update/clone/updt0036/submit") + ext),
                               std::filesystem::copy_options::overwrite_existing);
  }
  const host::PlanReport report = host::PlanInstallation(os, "1.65.0.100");
  std::map<int, engine::PlanVerdict> verdicts;
  for (const engine::PlannedUpdate& u : report.plan.updates) verdicts[u.number] = u.verdict;
  EXPECT_EQ(verdicts[92], engine::PlanVerdict::kNeeded);
  EXPECT_EQ(verdicts[104], engine::PlanVerdict::kNotNeeded);

  Recorder recorder;
  EXPECT_EQ(Run("1.65.0.100", &recorder), report.plan.failure);
  EXPECT_EQ(PlannedWork(report.plan, recorder.work), recorder.work);
}

// What the plan says before any update: the release, and what stops a run
// before it starts.
TEST_F(Plan, ReleaseOutcomes) {
  Install(10000, 0);
  const struct {
    const char* version;
    engine::FirstUpdate::Kind kind;
    const char* failure;
  } cases[] = {
      {"3.5.0.0", engine::FirstUpdate::kNothingToDo, ""},
      {"3.5.0.1", engine::FirstUpdate::kUnlisted, "Invalid QUILLON.EXE version number [3.5.0.1]."},
      {"2.45.0", engine::FirstUpdate::kUnlisted,
       "Unable to determine (or invalid) QUILLON.EXE version number."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    const host::PlanReport report = host::PlanInstallation(os, c.version);
    EXPECT_EQ(report.plan.failure, c.failure);
    if (report.plan.release_found) {
      EXPECT_EQ(report.plan.first.kind, c.kind);
    }
    EXPECT_TRUE(report.plan.updates.empty());
    Recorder recorder;
    EXPECT_EQ(Run(c.version, &recorder), c.failure);
  }
  std::filesystem::remove_all(tmp.at("data"));
  EXPECT_EQ(host::PlanInstallation(os, "1.65.0.100").directories_problem,
            "Unable to locate (or create) critical directories.");
}

}  // namespace
}  // namespace tabmend
