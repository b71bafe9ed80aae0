// Whole update runs cut off by a power loss at file operations spread over
// the whole run, each followed by a run on what is left: the data directory must end exactly as
// after a run that was never cut off.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "engine/catalogue.h"
#include "engine/release_table.h"
#include "engine/release_text.h"
#include "host/entry_rules.h"
#include "host/frame.h"
#include "host_block.h"
#include "replace/journal.h"
#include "support/crash_os.h"
#include "support/file_snapshot.h"
#include "support/temp_dir.h"
#include "support/test_os.h"
#include "tools/installation_writer.h"
#include "xbase/table_calls.h"

namespace tabmend {
namespace {

namespace fs = std::filesystem;
using Files = testing::FileSnapshot;

constexpr const char* kRelease = "1.65.0.100";

using testing::Differences;

// A small installation of the release, kept as a template, and a run folder
// that each run starts from a fresh copy of its install and data folders.
struct SmallInstallation {
  testing::TempDir tmp;
  testing::TestOs os;
  std::string release = kRelease;
  int archives = 0;  // claim archive folders below each archive root
  // The clone file missing from the "broken" server, and the failure it gives.
  std::string broken = "updt0047/patient.mdx";
  std::string failure = "Update0132- Unable to copy clone table files.";

  std::string RunPath(const std::string& relative) const { return tmp.at("run/" + relative); }

  void Build() {
    tools::SchemaHistory history;
    std::string error;
    ASSERT_TRUE(history.Load(TABMEND_SCHEMA_HISTORY, &error)) << error;
    engine::ReleaseNumber number;
    ASSERT_TRUE(engine::ParseReleaseText(release, &number));
    const engine::FirstUpdate first = engine::FirstUpdateFor(number);
    ASSERT_EQ(first.kind, engine::FirstUpdate::kStart);
    for (const char* dir : {"template/server", "template/install", "template/data"}) {
      fs::create_directories(tmp.at(dir));
    }
    const std::string root = tmp.win() + "template\\";
    xbase::Engine* engine = xbase::code4initP(platform::SystemOs());
    ASSERT_TRUE(tools::WriteCloneFolders(engine, history, root + "server\\", &error)) << error;
    ASSERT_TRUE(tools::WriteDataTables(engine, history, root + "data\\", first.start, 3, &error))
        << error;
    ASSERT_TRUE(tools::WriteArchiveFolders(engine, history, root + "data\\", first.start, archives,
                                           2, &error))
        << error;
    xbase::code4initUndo(engine);
    // The tables that the introductions bring in are there already, in the
    // data directory and every archive folder holding their marker: those
    // updates are never undone, so a run that rolls back could not
    // otherwise leave the data directory as it was.
    for (const engine::CatalogueRow& row : engine::Catalogue()) {
      if (row.kind != engine::Template::kIntroduction) continue;
      char clone[16];
      std::snprintf(clone, sizeof clone, "updt%04d", row.clone);
      std::vector<std::string> folders{tmp.at("template/data")};
      for (const auto& e : fs::recursive_directory_iterator(tmp.at("template/data"))) {
        if (e.path().filename() == std::string(row.marker)) folders.push_back(e.path().parent_path());
      }
      for (std::size_t i = 0; i < row.TableCount(); ++i) {
        for (const char* ext : {".dbf", ".mdx"}) {
          const std::string file = std::string(row.tables[i]) + ext;
          for (const std::string& folder : folders) {
            fs::copy_file(tmp.at("template/server/update/clone/" + std::string(clone) + "/" + file),
                          folder + "/" + file, fs::copy_options::skip_existing);
          }
        }
      }
    }
    // A server whose clone for one update lacks its index (by default
    // Update0132's): a run from the release fails there, after the updates
    // before it (two of them on bsprov), and rolls them back.
    fs::copy(tmp.at("template/server"), tmp.at("template/broken"), fs::copy_options::recursive);
    ASSERT_TRUE(fs::remove(tmp.at("template/broken/update/clone/" + broken)));
  }

  void Fresh() {
    fs::remove_all(tmp.at("run"));
    fs::create_directories(tmp.at("run"));
    for (const char* dir : {"install", "data"}) {
      fs::copy(tmp.at(std::string("template/") + dir), tmp.at(std::string("run/") + dir),
               fs::copy_options::recursive);
    }
  }

  // A run with the clone folders of template/`server`; they are only read,
  // so every run shares them.
  int Update(platform::Os& seam, std::string* error, const char* server = "server") {
    os.SetDirectories(tmp.win() + "template\\" + server + "\\", tmp.win() + "run\\install\\",
                      tmp.win() + "run\\data\\");
    context::ModuleState state;
    context::Call call{seam, state};
    testing::HostBlock block(release.c_str());
    const int result =
        host::RunEntry(call, &block.params, host::UpdateDatabaseStructuresRules(&block.params));
    *error = block.Error();
    return result;
  }
};

using Folders = testing::CrashOs::Folders;

// A share of the points, the model of folder entries (see crash_os.h), and
// whether the installation has claim archive folders: then it is of a late
// release whose run replaces the claim table of the data directory and of
// an archive folder of each root between single-table updates, and the
// failing run fails in the last update and rolls them all back.
struct InterruptedRun : ::testing::TestWithParam<std::tuple<int, Folders, bool>>,
                        SmallInstallation {
  void SetUp() override {
    if (std::get<2>(GetParam())) {
      release = "2.32.0.100";
      archives = 1;
      broken = "updt0073/bcpoc.mdx";
      failure = "Update0203- Unable to copy clone table files.";
    }
    Build();
  }
  int share() const { return std::get<0>(GetParam()); }
  Folders folders() const { return std::get<1>(GetParam()); }
  const char* model() const { return folders() == Folders::kOrdered ? "ordered" : "synced only"; }
};

// The points are dealt out over a few cases so that CTest can run them side
// by side. Each replay is a whole run, so trying every point costs the
// square of the run's length: the cases try every `Thinning()`-th point,
// each case from its own phase so that together they spread over the whole
// run. TABMEND_EVERY_CRASH_POINT=1 tries them all (by hand; slow).
constexpr int kShares = 32;

int Thinning() {
  const char* every = std::getenv("TABMEND_EVERY_CRASH_POINT");
  if (every != nullptr && std::string(every) == "1") return 1;
#if defined(__SANITIZE_ADDRESS__)
  return 24;
#else
  return 8;
#endif
}

// The first point of a share and the distance between its points.
int FirstPoint(int share) { return 1 + share + kShares * (share % Thinning()); }
int PointStep() { return kShares * Thinning(); }

TEST_P(InterruptedRun, EveryCrashPointEndsLikeACleanRun) {
  const int share = this->share();
  Fresh();
  testing::CrashOs clean(os, 0);
  std::string error;
  ASSERT_EQ(Update(clean, &error), 0) << error;
  const Files expected = testing::SnapshotFiles(RunPath("data"));
  const int points = clean.operations();
  ASSERT_GT(points, 0);

  int tried = 0, with_journal = 0;
  for (int n = FirstPoint(share); n <= points; n += PointStep()) {
    ++tried;
    Fresh();
    testing::CrashOs cut(os, n, folders());
    Update(cut, &error);
    ASSERT_TRUE(cut.crashed()) << "point " << n;
    if (fs::exists(RunPath("install/update/") + replace::kJournalName)) ++with_journal;

    testing::CrashOs again(os, 0);
    EXPECT_EQ(Update(again, &error), 0) << "point " << n << ": " << error;
    EXPECT_EQ(Differences(testing::SnapshotFiles(RunPath("data")), expected),
              std::vector<std::string>{})
        << "point " << n;
    EXPECT_FALSE(fs::exists(RunPath("install/update/") + replace::kJournalName)) << "point " << n;
    if (HasFailure()) break;
  }
  std::printf(
      "crash points tried: %d of the run's %d (share %d of %d, folders %s; a journal was left at "
      "%d)\n",
      tried, points, share + 1, kShares, model(), with_journal);
  RecordProperty("crash_points", tried);
}

// A run that fails and rolls back, cut off anywhere, its rollback included:
// the next run fails the same way, and once the clone is mended a run ends
// exactly like a clean one. No table is left half put back.
TEST_P(InterruptedRun, EveryCrashPointOfARolledBackRunEndsLikeACleanRun) {
  const int share = this->share();
  Fresh();
  std::string error;
  testing::CrashOs clean(os, 0);
  ASSERT_EQ(Update(clean, &error), 0) << error;
  const Files expected = testing::SnapshotFiles(RunPath("data"));
  Fresh();
  const Files before = testing::SnapshotFiles(RunPath("data"));
  testing::CrashOs failing(os, 0);
  ASSERT_EQ(Update(failing, &error, "broken"), -1);
  ASSERT_EQ(error, failure);
  ASSERT_EQ(testing::SnapshotFiles(RunPath("data")), before);
  const int points = failing.operations();

  int tried = 0;
  for (int n = FirstPoint(share); n <= points; n += PointStep()) {
    ++tried;
    Fresh();
    testing::CrashOs cut(os, n, folders());
    Update(cut, &error, "broken");
    ASSERT_TRUE(cut.crashed()) << "point " << n;

    testing::CrashOs again(os, 0);
    EXPECT_EQ(Update(again, &error, "broken"), -1) << "point " << n;
    EXPECT_EQ(error, failure) << "point " << n;
    testing::CrashOs mended(os, 0);
    EXPECT_EQ(Update(mended, &error), 0) << "point " << n << ": " << error;
    EXPECT_EQ(Differences(testing::SnapshotFiles(RunPath("data")), expected),
              std::vector<std::string>{})
        << "point " << n;
    if (HasFailure()) break;
  }
  std::printf("crash points tried: %d of the failing run's %d (share %d of %d, folders %s)\n",
              tried, points, share + 1, kShares, model());
  RecordProperty("crash_points", tried);
}

INSTANTIATE_TEST_SUITE_P(
    Shares, InterruptedRun,
    ::testing::Combine(::testing::Range(0, kShares),
                       ::testing::Values(Folders::kOrdered, Folders::kSyncedOnly),
                       ::testing::Bool()),
    [](const ::testing::TestParamInfo<InterruptedRun::ParamType>& param) {
      return std::string(std::get<2>(param.param) ? "Archives" : "") +
             std::string(std::get<1>(param.param) == Folders::kOrdered ? "Ordered" : "SyncedOnly") +
             std::to_string(std::get<0>(param.param));
    });

struct FaultyBackup : ::testing::Test, SmallInstallation {
  void SetUp() override { Build(); }
};

// A read error at each read of a backup memo file in turn: the run fails
// with the field copy's message of the update that read it (or the
// conversion's, for a conversion that reads its old table from the backup),
// and the data directory is as before the run.
TEST_F(FaultyBackup, MemoReadErrorFailsTheRunAndRollsBack) {
  const auto backup_memo = [](const std::string& path) {
    return path.find("\\update\\backup\\") != std::string::npos &&
           path.size() > 4 && path.substr(path.size() - 4) == ".dbt";
  };
  Fresh();
  const Files before = testing::SnapshotFiles(RunPath("data"));
  os.FailNth(testing::Op::kRead, 0, backup_memo);
  testing::CrashOs clean(os, 0);  // no power loss; keeps flushes off the disk
  std::string error;
  ASSERT_EQ(Update(clean, &error), 0) << error;
  const int reads = os.Calls(testing::Op::kRead);
  ASSERT_GT(reads, 0);
  for (int n = 1; n <= reads; ++n) {
    Fresh();
    os.FailNth(testing::Op::kRead, n, backup_memo);
    testing::CrashOs seam(os, 0);
    EXPECT_EQ(Update(seam, &error), -1) << "read " << n;
    EXPECT_TRUE(error.size() > 12 && (error.substr(10) == "- Unable to perform common field copy." ||
                                      error.substr(10) == "- Unable to translate special field values."))
        << "read " << n << ": " << error;
    EXPECT_EQ(Differences(testing::SnapshotFiles(RunPath("data")), before), std::vector<std::string>{})
        << "read " << n;
  }
  std::printf("backup memo reads failed in turn: %d\n", reads);
}

struct DamagedLiveTable : ::testing::Test, SmallInstallation {
  void SetUp() override { Build(); }
};

// A live index cut short by a build older than this one: the update stops
// with the field copy's message before it clears the table's backup folder,
// which may hold its last good copy, and leaves the data as it was.
TEST_F(DamagedLiveTable, KeepsTheBackupFolder) {
  Fresh();
  const std::string mdx = RunPath("data/bsprov.mdx");
  fs::resize_file(mdx, 1000);
  fs::create_directories(RunPath("install/update/backup"));
  for (const char* ext : {".dbf", ".dbt", ".mdx"}) {
    std::ofstream(RunPath(std::string("install/update/backup/bsprov") + ext)) << "last good copy";
  }
  const Files data = testing::SnapshotFiles(RunPath("data"));
  const Files backup = testing::SnapshotFiles(RunPath("install/update/backup"));
  testing::CrashOs seam(os, 0);
  std::string error;
  EXPECT_EQ(Update(seam, &error), -1);
  EXPECT_EQ(error, "Update0095- Unable to perform common field copy.");
  EXPECT_EQ(testing::SnapshotFiles(RunPath("data")), data);
  // The updates before it may add backups of their own tables; every file
  // the backup folder held before is still there as it was.
  const Files backup_after = testing::SnapshotFiles(RunPath("install/update/backup"));
  for (const auto& [name, bytes] : backup) {
    const auto it = backup_after.find(name);
    ASSERT_NE(it, backup_after.end()) << name;
    EXPECT_EQ(it->second, bytes) << name;
  }
}

struct CleanRun : ::testing::Test, SmallInstallation {
  void SetUp() override { Build(); }
};

// What a whole run puts on disk, straight on the file system: the backups,
// the journal and the staged copies of what it installs, which the sweeps
// above rely on; never a working copy, which reaches the data directory only
// as a staged copy and is discarded by a run cut off before.
TEST_F(CleanRun, FlushesTheBackupsJournalAndStagedCopiesButNoWorkingCopy) {
  std::vector<std::string> flushed;
  os.FailNth(testing::Op::kFlush, 0, [&](const std::string& path) {
    flushed.push_back(path);
    return false;
  });
  Fresh();
  std::string error;
  ASSERT_EQ(Update(os, &error), 0) << error;
  const auto in = [](const std::string& path, const char* part) { return path.find(part) != std::string::npos; };
  int backups = 0, journals = 0, staged = 0;
  for (const std::string& path : flushed) {
    if (in(path, "\\update\\backup\\")) {
      ++backups;
    } else if (in(path, "\\install\\update\\") && in(path, "replace.jn")) {
      ++journals;
    } else if (in(path, "\\run\\data\\") && in(path, ".~")) {
      ++staged;
    } else {
      ADD_FAILURE() << "flushed " << path;
    }
  }
  EXPECT_GT(backups, 0);
  EXPECT_GT(journals, 0);
  EXPECT_GT(staged, 0);
}

}  // namespace
}  // namespace tabmend
