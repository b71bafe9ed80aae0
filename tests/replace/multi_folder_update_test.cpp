// The updates of claim tables over the data directory and the claim archive
// folders, over fake table operations: a table's .dbf holds a text, its
// update-needed test looks for the test's field name in it, and the field
// copy writes "<working copy>+<backup>", so every file shows where it came
// from.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

#include "context/update_message.h"
#include "engine/catalogue.h"
#include "engine/catalogue_updates.h"
#include "engine/sequencer.h"
#include "platform/ascii.h"
#include "platform/posix_paths.h"
#include "replace/journal.h"
#include "replace/recovery.h"
#include "fake_tables.h"
#include "support/fault_sweep.h"
#include "support/installation.h"

namespace tabmend::replace {
namespace {

namespace fs = std::filesystem;
using testing::Installation;
using testing::ReadNative;
using testing::Row;
using testing::Op;
using Files = std::map<std::string, std::string>;

// The data directory first, then the archive folders in any order.
std::vector<std::string> Sorted(std::vector<std::string> v) {
  if (!v.empty()) std::sort(v.begin() + 1, v.end());
  return v;
}

// The archive folders of the fixture, below the data directory.
constexpr const char* k2004 = "archub92/2004/";
constexpr const char* k2005 = "archub92/2005/";
constexpr const char* k1500 = "arch1500/2001/";

struct Fixture {
  Installation in;
  UpdateContext context{in.call, in.prepared, {}};
  engine::AppliedFlags flags;
  std::vector<std::string> tested;  // folders the test was asked about
  std::vector<std::string> copies;  // "backup folder -> working folder base"

  Fixture() {
    context.ops.needed = [this](const NeedTest& test, const std::string& folder_in) {
      const std::string& data = in.state.dirs.DataDir;
      const std::string table = std::string(test.table) + ".dbf";
      if (test.optional_table && !fs::exists(platform::NativePath(data + table))) return false;
      const std::string folder = test.where == NeedWhere::kDataDir ? data : folder_in;
      tested.push_back(folder.substr(data.size()));
      if (!fs::exists(platform::NativePath(folder + table))) return true;
      return ReadNative(folder + table).find(std::string(test.name)) == std::string::npos;
    };
    context.ops.copy_fields = [this](const std::string& from, const std::string& to,
                                     const std::string& base) {
      copies.push_back(Below(from, in.state.dirs.BackupDir) + " " + base);
      const std::string target = to + base + ".dbf";
      std::string filled = ReadNative(target) + "+" + ReadNative(from + base + ".dbf");
      std::ofstream(platform::NativePath(target), std::ios::binary) << filled;
      return CopyAnswer::kCopied;
    };
  }

  static std::string Below(const std::string& path, const std::string& root) {
    return path.rfind(root, 0) == 0 ? path.substr(root.size()) : path;
  }

  // The clone folders of every update on `base`, each table holding the
  // names its clone's structure has: those of every update on it up to
  // that clone.
  void Clones(const std::string& base, std::initializer_list<const char*> exts) {
    for (const engine::CatalogueRow& row : engine::Catalogue()) {
      bool listed = false;
      for (std::size_t i = 0; i < row.TableCount(); ++i) listed = listed || row.tables[i] == base;
      if (!listed) continue;
      std::string fields;
      for (const engine::CatalogueRow& earlier : engine::Catalogue()) {
        if (earlier.clone <= row.clone && earlier.tables[0] == base) {
          fields += " " + std::string(earlier.test.name);
        }
      }
      const std::string folder =
          "server/update/clone/updt00" + std::to_string(row.clone) + "/" + base + ".";
      for (const char* ext : exts) {
        Write(folder + ext, "clone" + std::to_string(row.clone) + " " + ext + fields);
      }
    }
  }

  // A live table of the old structure in `folder` ("" or k2004 ...).
  void Live(const std::string& folder, const std::string& base,
            std::initializer_list<const char*> exts, const std::string& fields = "") {
    for (const char* ext : exts) {
      Write("data/" + folder + base + "." + ext, "old " + folder + " " + ext + fields);
    }
  }

  void Write(const std::string& relative, const std::string& bytes) { in.Write(relative, bytes); }

  bool Run(std::vector<engine::UpdateEntry> entries, std::string* error = nullptr) {
    tested.clear();
    const bool ok = engine::RunUpdates(0, entries, flags, in.state.ErrorText);
    if (error) *error = in.state.ErrorText;
    return ok;
  }
  bool Run(std::initializer_list<int> numbers, std::string* error = nullptr) {
    std::vector<engine::UpdateEntry> entries;
    for (int n : numbers) entries.push_back(engine::UpdateFor(Row(n), context));
    return Run(entries, error);
  }
  engine::UpdateEntry Entry(int number) { return engine::UpdateFor(Row(number), context); }

  // The claim tables "bcclaim" of the data directory and two archive
  // folders, with their clones, stale leftovers of an earlier run in the
  // working and backup folders, and folders that are no archives.
  void Claims() {
    Clones("bcclaim", {"dbf", "mdx"});
    Clones("bccpayer", {"dbf", "mdx"});
    for (const char* folder : {"", k2004, k2005}) {
      Live(folder, "bcclaim", {"dbf", "mdx"});
      Live(folder, "bccpayer", {"dbf", "mdx"});
    }
    Live(k1500, "bsclaim", {"dbf", "mdx"});
    Write("data/archub92/notes.dbf", "a plain file in a root");
    Write("data/archub92/empty/bccpayer.dbf", "no claim table here");
    Write("data/archub92/empty/bccpayer.mdx", "no claim table here");
    Write("data/archub92/2004/deeper/bcclaim.dbf", "two levels down");
    Write("install/update/archub92/2005/bcclaim.dbf", "stale work");
    Write("install/update/backup/archub92/2005/bcclaim.dbf", "stale backup");
    Write("install/update/backup/archub92/2005/original/bcclaim.dbf", "stale original");
  }

  // Every file below the data directory and the working folder.
  Files Everything() const {
    Files all;
    for (const char* root : {"data", "install"}) {
      for (const auto& [name, bytes] : in.Snapshot(root)) all[std::string(root) + "/" + name] = bytes;
    }
    return all;
  }
};

// Only the folders whose table needs the update are replaced; the others
// keep their table byte for byte, but lose their stale working and backup
// copies. Folders without the marker, plain files and deeper folders are
// never visited.
TEST(MultiFolderUpdate, ReplacesTheFoldersThatNeedIt) {
  Fixture f;
  f.Claims();
  f.Write("data/archub92/2005/bcclaim.dbf", "current C_NPIEXPT");
  const std::string current = "current C_NPIEXPT";
  std::string error;
  ASSERT_TRUE(f.Run({148}, &error)) << error;
  EXPECT_TRUE(f.flags.IsSet(148));
  EXPECT_EQ(Sorted(f.tested),
            (std::vector<std::string>{"", "archub92\\2004\\", "archub92\\2005\\"}));
  EXPECT_EQ(f.copies, (std::vector<std::string>{" bcclaim", "archub92\\2004\\ bcclaim"}));

  const std::string clone = f.in.Read("server/update/clone/updt0057/bcclaim.dbf");
  EXPECT_EQ(f.in.Read("data/bcclaim.dbf"), clone + "+old  dbf");
  EXPECT_EQ(f.in.Read("data/bcclaim.mdx"), f.in.Read("server/update/clone/updt0057/bcclaim.mdx"));
  EXPECT_EQ(f.in.Read("data/archub92/2004/bcclaim.dbf"), clone + "+old archub92/2004/ dbf");
  EXPECT_EQ(f.in.Read("data/archub92/2005/bcclaim.dbf"), current);
  EXPECT_EQ(f.in.Read("data/archub92/2005/bcclaim.mdx"), "old archub92/2005/ mdx");
  EXPECT_EQ(f.in.Read("data/archub92/2004/deeper/bcclaim.dbf"), "two levels down");
  EXPECT_EQ(f.in.Read("data/archub92/empty/bccpayer.dbf"), "no claim table here");

  EXPECT_EQ(f.in.Snapshot("install/update"),
            (Files{{"backup/bcclaim.dbf", "old  dbf"},
                   {"backup/bcclaim.mdx", "old  mdx"},
                   {"backup/archub92/2004/bcclaim.dbf", "old archub92/2004/ dbf"},
                   {"backup/archub92/2004/bcclaim.mdx", "old archub92/2004/ mdx"}}))
      << "working copies cleared; the unmarked folder's stale copies are gone";
  // One key per folder: the upper-cased backup folder and base name.
  for (const char* folder : {"", "ARCHUB92\\2004\\", "ARCHUB92\\2005\\"}) {
    EXPECT_TRUE(f.in.prepared.Contains(platform::AsciiUpper(f.in.state.dirs.BackupDir) + folder +
                                       "BCCLAIM"))
        << folder;
  }
  EXPECT_FALSE(fs::exists(f.in.At("install/update/backup/archub92/empty")));

  // A second run finds nothing to do and changes nothing.
  const Files after = f.Everything();
  f.in.prepared = PreparedTables();
  ASSERT_TRUE(f.Run({148}, &error)) << error;
  EXPECT_EQ(f.Everything(), after);
}

// Without archive roots the update is the single-table procedure on the
// data directory, with the update's tables and memo rule.
TEST(MultiFolderUpdate, WithoutArchiveRoots) {
  Fixture f;
  f.Clones("bsclaim", {"dbf", "dbt", "mdx"});
  f.Live("", "bsclaim", {"dbf", "dbt", "mdx"});
  std::string error;
  ASSERT_TRUE(f.Run({138}, &error)) << error;
  EXPECT_EQ(f.tested, std::vector<std::string>{""});
  EXPECT_EQ(f.in.Read("data/bsclaim.dbt"), f.in.Read("server/update/clone/updt0050/bsclaim.dbt"));
  EXPECT_EQ(f.in.Snapshot("install/update"),
            (Files{{"backup/bsclaim.dbf", "old  dbf"},
                   {"backup/bsclaim.dbt", "old  dbt"},
                   {"backup/bsclaim.mdx", "old  mdx"}}));
}

// When no folder needs the update nothing is written and no folder made.
TEST(MultiFolderUpdate, NothingNeededTouchesNothing) {
  Fixture f;
  f.Claims();
  for (const char* folder : {"", k2004, k2005}) {
    f.Write("data/" + std::string(folder) + "bcclaim.dbf", "current C_NPIEXPT");
  }
  const Files before = f.Everything();
  std::string error;
  ASSERT_TRUE(f.Run({148}, &error)) << error;
  EXPECT_FALSE(f.flags.IsSet(148));
  EXPECT_EQ(f.Everything(), before);
  EXPECT_TRUE(f.copies.empty());
  EXPECT_FALSE(fs::exists(f.in.At("install/update/archub92/2004")));
  EXPECT_FALSE(fs::exists(f.in.At("install/update/backup/archub92/2004")));
}

// Failures before anything is touched: the message, no flag, and every
// file as before.
TEST(MultiFolderUpdate, FailuresBeforeTheLiveTablesAreTouched) {
  const struct {
    const char* what;
    int number;
    std::function<void(Fixture&)> arrange;
    const char* message;
  } cases[] = {
      {"the data directory lacks the marker table", 148,
       [](Fixture& f) {
         fs::remove(f.in.At("data/bcclaim.dbf"));
         fs::remove(f.in.At("data/bcclaim.mdx"));
       },
       "Update0148- Unable to backup table files prior to update."},
      {"the data directory lacks the table, with the locate check", 155,
       [](Fixture& f) { fs::remove(f.in.At("data/bclines.dbf")); },
       "Update0155- Unable to locate table files in data directory."},
      {"an archive folder that needs nothing lacks its index", 155,
       [](Fixture& f) {
         f.Write("data/archub92/2005/bclines.dbf", "current L_PROCDSC");
         fs::remove(f.in.At("data/archub92/2005/bclines.mdx"));
       },
       "Update0155- Unable to locate table files in data directory."},
      {"an archive folder with the marker lacks the table", 137,
       [](Fixture& f) { fs::remove(f.in.At("data/archub92/2004/bccpayer.dbf")); },
       "Update0137- Unable to backup table files prior to update."},
      {"an archive clone table is missing", 148,
       [](Fixture& f) { fs::remove(f.in.At("server/update/clone/updt0057/bcclaim.mdx")); },
       "Update0148- Unable to copy clone table files."},
      {"the test raises", 148,
       [](Fixture& f) {
         f.context.ops.needed = [](const NeedTest&, const std::string& folder) -> bool {
           if (folder.find("2005") != std::string::npos) throw std::runtime_error("engine fault");
           return true;
         };
       },
       "Update0148- Unexpected exception."},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.Claims();
    f.Clones("bclines", {"dbf", "mdx"});
    for (const char* folder : {"", k2004, k2005}) f.Live(folder, "bclines", {"dbf", "mdx"});
    c.arrange(f);
    const Files data = f.in.Snapshot("data");
    std::string error;
    EXPECT_FALSE(f.Run({c.number}, &error)) << c.what;
    EXPECT_EQ(error, c.message) << c.what;
    EXPECT_FALSE(f.flags.IsSet(c.number)) << c.what;
    EXPECT_EQ(f.in.Snapshot("data"), data) << c.what;
  }
}

// Updates 0158 and 0173 decide for every folder from the data directory's
// table: all folders are replaced or none, whatever each holds; without
// the table in the data directory none is.
TEST(MultiFolderUpdate, DataDirectoryDecidesForEveryFolder) {
  const struct {
    const char* what;
    const char* data_table;  // null: no table in the data directory
    bool replaced;
  } cases[] = {
      {"old in the data directory", "old", true},
      {"current in the data directory", "current NM_LNAME", false},
      {"absent from the data directory", nullptr, false},
  };
  for (int number : {158, 173}) {
    const std::string base = number == 158 ? "bcrecnm" : "bsrecnm";
    const std::string marker = number == 158 ? "bcrecnm" : "bsclaim";
    const std::string archive = number == 158 ? k2004 : k1500;
    for (const auto& c : cases) {
      Fixture f;
      f.Clones(base, {"dbf", "mdx"});
      f.Live(archive, base, {"dbf", "mdx"}, " NM_LNAME");
      f.Live(archive, marker, {"dbf", "mdx"}, " NM_LNAME");
      if (c.data_table) {
        f.Live("", base, {"dbf", "mdx"});
        f.Write("data/" + base + ".dbf", c.data_table);
      }
      const Files before = f.in.Snapshot("data");
      std::string error;
      ASSERT_TRUE(f.Run({number}, &error)) << number << " " << c.what << ": " << error;
      EXPECT_EQ(f.flags.IsSet(number), c.replaced) << number << " " << c.what;
      const std::string archived = f.in.Read("data/" + archive + base + ".dbf");
      EXPECT_EQ(archived.rfind("clone", 0) == 0, c.replaced) << number << " " << c.what;
      if (!c.replaced) {
        EXPECT_EQ(f.in.Snapshot("data"), before) << number << " " << c.what;
      }
    }
  }
}

// The all-folder form asks once, on the data directory, before it looks
// for archive folders; then every folder holding the table is replaced.
TEST(MultiFolderUpdate, AllFolderFormDecidesOnce) {
  Fixture f;
  f.Claims();
  f.Clones("bccpayer", {"dbf", "mdx"});
  f.Write("data/archub92/2005/bccpayer.dbf", "already CP_ICNTRY");
  std::string error;
  ASSERT_TRUE(f.Run({100}, &error)) << error;
  EXPECT_TRUE(f.flags.IsSet(100));
  EXPECT_EQ(f.tested, std::vector<std::string>{""});
  EXPECT_EQ(Sorted(f.copies), (std::vector<std::string>{" bccpayer", "archub92\\2004\\ bccpayer",
                                                "archub92\\2005\\ bccpayer",
                                                "archub92\\empty\\ bccpayer"}));
  EXPECT_EQ(f.in.Read("data/archub92/2005/bccpayer.dbf"),
            f.in.Read("server/update/clone/updt0039/bccpayer.dbf") + "+already CP_ICNTRY");

  // Current in the data directory: nothing else is looked at.
  Fixture g;
  g.Claims();
  g.Write("data/bccpayer.dbf", "current CP_ICNTRY");
  const Files before = g.Everything();
  const int listings = g.in.os.Calls(Op::kListDirectory);
  ASSERT_TRUE(g.Run({100}, &error)) << error;
  EXPECT_FALSE(g.flags.IsSet(100));
  EXPECT_EQ(g.in.os.Calls(Op::kListDirectory), listings);
  EXPECT_EQ(g.Everything(), before);
}

// Two updates of one run on the claim table of three folders, and a
// failure after the second: every folder is back as before the run, the
// first backup of each kept in its own "original\".
TEST(MultiFolderUpdate, TwoUpdatesOnOneTableRollBackEveryFolder) {
  Fixture f;
  f.Claims();
  const Files before = f.in.Snapshot("data");
  fs::remove(f.in.At("server/update/clone/updt0057/bcclaim.mdx"));
  std::string error;
  EXPECT_FALSE(f.Run({136, 145, 148}, &error));
  EXPECT_EQ(error, "Update0148- Unable to copy clone table files.");
  EXPECT_TRUE(f.flags.IsSet(136));
  EXPECT_TRUE(f.flags.IsSet(145));
  for (const char* folder : {"", "archub92/2004/", "archub92/2005/"}) {
    EXPECT_EQ(f.in.Read("install/update/backup/" + std::string(folder) + "original/bcclaim.dbf"),
              "old " + std::string(folder) + " dbf")
        << folder;
  }
  EXPECT_EQ(f.in.Snapshot("data"), before);
}

// Every file operation of one update over three folders failing in turn:
// the message, the flag, and the data directory with its archive folders
// as before, or fully updated when only the clean-up failed.
TEST(MultiFolderUpdate, EachFileOperationFailingInTurn) {
  const std::set<std::string> after_flag = {"Unable to delete original table files.",
                                            "Unable to copy updated files to data directory."};
  const int failures = testing::SweepFaults(
      {Op::kCopy, Op::kRemoveFile, Op::kRename, Op::kCreateDir, Op::kFlush,
       Op::kSyncDir, Op::kOpenFile, Op::kWrite},
      [&](testing::FaultRun& run) {
        Fixture f;
        f.Claims();
        run.Arm(f.in.os, f.in.Snapshot("data"));
        std::string error;
        const bool ok = f.Run({137}, &error);
        run.Finish(ok, error, f.in.Snapshot("data"));
        EXPECT_FALSE(f.in.Has("install/update/replace.jnl")) << run.where();
        if (ok) return;
        ASSERT_EQ(error.rfind("Update0137- ", 0), 0u) << run.where();
        EXPECT_EQ(f.flags.IsSet(137), after_flag.count(error.substr(12)) != 0) << run.where();
      });
  EXPECT_GT(failures, 0);
}

// The first backup of each folder stays the state before the run, also
// when a stale "original\" copy of an archive folder cannot be deleted or
// an archive folder's backup cannot be moved into "original\".
TEST(MultiFolderUpdate, KeepsTheFirstBackupOfEveryFolder) {
  const auto in_2004_original = [](const std::string& path) {
    return path.find("\\archub92\\2004\\original\\") != std::string::npos;
  };
  {
    Fixture f;
    f.Claims();
    f.Write("install/update/backup/archub92/2004/original/bcclaim.dbf", "weeks old");
    f.in.os.FailNth(Op::kRemoveFile, 1, in_2004_original);
    const Files data = f.in.Snapshot("data");
    std::string error;
    EXPECT_FALSE(f.Run({136}, &error));
    EXPECT_EQ(error, "Update0136- Unable to delete previous table backup files.");
    EXPECT_FALSE(f.flags.IsSet(136));
    EXPECT_EQ(f.in.Snapshot("data"), data);
  }
  {
    Fixture f;
    f.Claims();
    f.in.os.FailNth(Op::kRename, 1, in_2004_original);
    const Files data = f.in.Snapshot("data");
    std::string error;
    EXPECT_FALSE(f.Run({136, 145}, &error));
    EXPECT_EQ(error, "Update0145- Unable to delete previous table backup files.");
    EXPECT_EQ(f.in.Read("install/update/backup/archub92/2004/bcclaim.dbf"), "old archub92/2004/ dbf")
        << "the only copy of the state before the run stays";
    EXPECT_EQ(f.in.Snapshot("data"), data);
  }
}

// An entry after the claim updates that does `act` and then fails.
engine::UpdateEntry FailingAfter(Fixture& f, std::function<void()> act) {
  return {190,
          [&f, act](bool& applied) {
            applied = false;
            act();
            f.in.state.ErrorText = "Update0190- Unable to copy clone table files.";
            return false;
          },
          [] {}};
}

// A folder that the failing update emptied and could not fill again holds
// no marker table any more; the restore of every update still puts its
// tables back, attempts every other folder, and leaves the one file that
// cannot be placed to the journal, which the next call finishes.
TEST(MultiFolderUpdate, RestoreReachesFoldersWithoutTheirMarker) {
  Fixture f;
  f.Claims();
  const Files before = f.in.Snapshot("data");
  // The staging name of the archive's claim table is taken by a folder, so
  // its new table cannot be placed, nor its backup put back.
  fs::create_directories(f.in.At("data/archub92/2004/bcclaim.~bf"));
  std::string error;
  EXPECT_FALSE(f.Run({f.Entry(137), f.Entry(145)}, &error));
  EXPECT_EQ(error, "Update0145- Unable to copy updated files to data directory.");
  EXPECT_TRUE(f.flags.IsSet(137));
  EXPECT_FALSE(f.in.Has("data/archub92/2004/bcclaim.dbf"));
  EXPECT_TRUE(f.in.Has("install/update/replace.jnl"));
  for (const char* folder : {"", "archub92/2004/", "archub92/2005/"}) {
    EXPECT_EQ(f.in.Read("data/" + std::string(folder) + "bccpayer.dbf"),
              "old " + std::string(folder) + " dbf")
        << folder;
  }
  EXPECT_EQ(f.in.Read("data/archub92/2005/bcclaim.dbf"), "old archub92/2005/ dbf");

  fs::remove(f.in.At("data/archub92/2004/bcclaim.~bf"));
  std::string message;
  EXPECT_TRUE(FinishInterruptedReplacement(f.in.os, f.in.state.dirs, &message)) << message;
  EXPECT_EQ(f.in.Snapshot("data"), before);
}

// A folder that shows up only after the update ran, with a backup left by
// an earlier run: the restore does not copy that backup over it.
TEST(MultiFolderUpdate, RestoreLeavesBackupsOfEarlierRuns) {
  Fixture f;
  f.Claims();
  std::string error;
  EXPECT_FALSE(f.Run({f.Entry(136), FailingAfter(f, [&f] {
                        f.Live("archub92/2009/", "bcclaim", {"dbf", "mdx"});
                        f.Write("install/update/backup/archub92/2009/bcclaim.dbf", "stale backup");
                        f.Write("install/update/backup/archub92/2009/bcclaim.mdx", "stale backup");
                      })},
                     &error));
  EXPECT_TRUE(f.flags.IsSet(136));
  EXPECT_EQ(f.in.Read("data/archub92/2009/bcclaim.dbf"), "old archub92/2009/ dbf");
  EXPECT_EQ(f.in.Read("data/archub92/2004/bcclaim.dbf"), "old archub92/2004/ dbf");
}

// A restore attempts every folder: one whose put-back fails does not keep
// the folders after it in the new structure.
TEST(MultiFolderUpdate, RestoreAttemptsEveryFolder) {
  Fixture f;
  f.Claims();
  const Files before = f.in.Snapshot("data");
  std::string error;
  EXPECT_FALSE(f.Run({f.Entry(136), FailingAfter(f, [&f] {
                        fs::create_directories(f.in.At("data/bcclaim.~bf"));
                      })},
                     &error));
  EXPECT_EQ(f.in.Read("data/archub92/2004/bcclaim.dbf"), "old archub92/2004/ dbf");
  EXPECT_EQ(f.in.Read("data/archub92/2005/bcclaim.dbf"), "old archub92/2005/ dbf");
  EXPECT_EQ(f.in.Read("data/archub92/2005/bcclaim.mdx"), "old archub92/2005/ mdx");
  EXPECT_TRUE(f.in.Has("install/update/replace.jnl")) << "the table not put back stays named";

  fs::remove(f.in.At("data/bcclaim.~bf"));
  std::string message;
  EXPECT_TRUE(FinishInterruptedReplacement(f.in.os, f.in.state.dirs, &message)) << message;
  EXPECT_EQ(f.in.Snapshot("data"), before);
}

// A row whose conversion this build lacks stops the run while any listed
// folder's table needs it, before anything is touched; once every folder
// is current it passes. The row is the first institutional claim update
// whose conversion is still missing.
TEST(MultiFolderUpdate, MissingConversionStopsTheRun) {
  const engine::CatalogueRow* row = nullptr;
  for (const engine::CatalogueRow& r : engine::Catalogue()) {
    if (r.kind == engine::Template::kMultiFolder && r.marker == "bcclaim.dbf" &&
        r.conversion != engine::Conversion::kNone && !engine::IsBuilt(r)) {
      row = &r;
      break;
    }
  }
  if (row == nullptr) GTEST_SKIP() << "every institutional claim conversion is built";
  const std::string current = "current " + std::string(row->test.name);
  Fixture f;
  f.Claims();
  for (std::size_t i = 1; i < row->TableCount(); ++i) {
    f.Clones(std::string(row->tables[i]), {"dbf", "mdx"});
  }
  for (const char* folder : {"", k2004, k2005}) {
    f.Write("data/" + std::string(folder) + "bcclaim.dbf", current);
    for (std::size_t i = 1; i < row->TableCount(); ++i) {
      f.Live(folder, std::string(row->tables[i]), {"dbf", "mdx"});
    }
  }
  f.Write("data/archub92/2005/bcclaim.dbf", "old");
  const Files before = f.Everything();
  std::string error;
  EXPECT_FALSE(f.Run({row->number}, &error));
  EXPECT_EQ(error, context::UpdateMessage(row->number, context::kCannotConvert));
  EXPECT_FALSE(f.flags.IsSet(row->number));
  EXPECT_EQ(f.Everything(), before);

  f.Write("data/archub92/2005/bcclaim.dbf", current);
  EXPECT_TRUE(f.Run({row->number}, &error)) << error;
}

}  // namespace
}  // namespace tabmend::replace
