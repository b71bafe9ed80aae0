#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engine/catalogue.h"
#include "engine/catalogue_updates.h"
#include "engine/sequencer.h"
#include "context/update_message.h"
#include "support/installation.h"
#include "platform/posix_paths.h"
#include "replace/single_table_update.h"
#include "fake_tables.h"
#include "support/fault_sweep.h"

namespace tabmend::replace {
namespace {

using testing::Installation;
using testing::ReadNative;
using testing::Row;
using testing::Op;
using Files = std::map<std::string, std::string>;

// The single-table template over fake table operations: the test asks
// `needed` and the field copy writes "<clone bytes>+<backup bytes>" into the
// working .dbf, so that every file shows where it came from.
struct Fixture {
  Installation in;
  bool needed = true;
  CopyAnswer copy_answer = CopyAnswer::kCopied;
  std::vector<std::string> copies;
  UpdateContext context{in.call, in.prepared, {}};

  Fixture() {
    context.ops.needed = [this](const NeedTest&, const std::string& folder) {
      EXPECT_EQ(folder, in.state.dirs.DataDir);
      return needed;
    };
    context.ops.copy_fields = [this](const std::string& from, const std::string& to,
                                     const std::string& base) {
      copies.push_back(from + " -> " + to + " " + base);
      if (copy_answer != CopyAnswer::kCopied) return copy_answer;
      const std::string target = to + base + ".dbf";
      std::string filled = ReadNative(target) + "+" + ReadNative(from + base + ".dbf");
      std::ofstream(platform::NativePath(target), std::ios::binary) << filled;
      return CopyAnswer::kCopied;
    };
  }

  // The live "submit" table, its clone in updt0036 and updt0039, and the
  // leftovers of an earlier run.
  void Submit() {
    in.Write("data/submit.dbf", "live dbf");
    in.Write("data/submit.mdx", "live mdx");
    for (const char* clone : {"updt0036", "updt0039"}) {
      in.Write(std::string("server/update/clone/") + clone + "/submit.dbf",
               std::string(clone) + " dbf");
      in.Write(std::string("server/update/clone/") + clone + "/submit.mdx",
               std::string(clone) + " mdx");
    }
    in.Write("install/update/submit.dbf", "stale work");
    in.Write("install/update/backup/submit.dbf", "stale backup");
    in.Write("install/update/backup/original/submit.dbf", "stale original");
  }

  bool Run(std::initializer_list<int> numbers, std::string* error = nullptr) {
    std::vector<engine::UpdateEntry> entries;
    for (int n : numbers) entries.push_back(engine::UpdateFor(Row(n), context));
    bool ok = engine::RunUpdates(0, entries, flags, in.state.ErrorText);
    if (error) *error = in.state.ErrorText;
    return ok;
  }

  engine::AppliedFlags flags;
};

TEST(SingleTableUpdate, ReplacesTheLiveTable) {
  Fixture f;
  f.Submit();
  EXPECT_TRUE(f.Run({92}));
  EXPECT_TRUE(f.flags.IsSet(92));
  EXPECT_EQ(f.in.state.ErrorText, "");
  EXPECT_EQ(f.in.Snapshot("data"),
            (Files{{"submit.dbf", "updt0036 dbf+live dbf"}, {"submit.mdx", "updt0036 mdx"}}));
  EXPECT_EQ(f.in.Snapshot("install/update"),
            (Files{{"backup/submit.dbf", "live dbf"}, {"backup/submit.mdx", "live mdx"}}))
      << "the working copy is cleared and the stale original is gone";
  ASSERT_EQ(f.copies.size(), 1u);
  EXPECT_EQ(f.copies[0], f.in.state.dirs.BackupDir + " -> " + f.in.state.dirs.UpdateDir + " submit");
}

TEST(SingleTableUpdate, NotNeededTouchesNothing) {
  Fixture f;
  f.Submit();
  f.needed = false;
  const Files before = f.in.Snapshot("");
  EXPECT_TRUE(f.Run({92}));
  EXPECT_FALSE(f.flags.IsSet(92));
  EXPECT_EQ(f.in.Snapshot(""), before);
  EXPECT_TRUE(f.copies.empty());
}

TEST(SingleTableUpdate, FailuresBeforeTheFieldCopyLeaveTheFlagAndTheDataAlone) {
  struct Case {
    const char* what;
    std::function<void(Fixture&)> arrange;
    const char* message;
  };
  const Case cases[] = {
      {"clone folder missing",
       [](Fixture& f) { std::filesystem::remove_all(f.in.At("server/update/clone/updt0036")); },
       "Update0092- Unable to copy clone table files."},
      {"clone .mdx missing",
       [](Fixture& f) { std::filesystem::remove(f.in.At("server/update/clone/updt0036/submit.mdx")); },
       "Update0092- Unable to copy clone table files."},
      {"live .mdx missing",
       [](Fixture& f) { std::filesystem::remove(f.in.At("data/submit.mdx")); },
       "Update0092- Unable to backup table files prior to update."},
      {"field copy fails", [](Fixture& f) { f.copy_answer = CopyAnswer::kFailed; },
       "Update0092- Unable to perform common field copy."},
      {"field map overflows", [](Fixture& f) { f.copy_answer = CopyAnswer::kFault; },
       "Update0092- Unexpected exception."},
      {"test raises",
       [](Fixture& f) {
         f.context.ops.needed = [](const NeedTest&, const std::string&) -> bool {
           throw std::runtime_error("engine fault");
         };
       },
       "Update0092- Unexpected exception."},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.Submit();
    c.arrange(f);
    const Files data = f.in.Snapshot("data");
    std::string error;
    EXPECT_FALSE(f.Run({92}, &error)) << c.what;
    EXPECT_EQ(error, c.message) << c.what;
    EXPECT_FALSE(f.flags.IsSet(92)) << c.what;
    EXPECT_EQ(f.in.Snapshot("data"), data) << c.what;
  }
}

// After a run cut off between removing the live files and installing the
// new ones, the backup is the table's only copy: the next run must not clear it.
TEST(SingleTableUpdate, InterruptedRunKeepsTheOnlyCopy) {
  Fixture f;
  f.Submit();
  std::filesystem::remove(f.in.At("install/update/backup/original/submit.dbf"));
  f.in.Write("install/update/backup/submit.dbf", "only copy dbf");
  f.in.Write("install/update/backup/submit.mdx", "only copy mdx");
  f.in.Write("install/update/backup/original/submit.dbf", "first of that run");
  std::filesystem::remove(f.in.At("data/submit.dbf"));
  std::filesystem::remove(f.in.At("data/submit.mdx"));
  const Files backup = f.in.Snapshot("install/update/backup");

  std::string error;
  EXPECT_FALSE(f.Run({92}, &error));
  EXPECT_EQ(error, "Update0092- Unable to backup table files prior to update.");
  EXPECT_FALSE(f.flags.IsSet(92));
  EXPECT_EQ(f.in.Snapshot("install/update/backup"), backup);
  EXPECT_TRUE(f.in.Snapshot("data").empty());
}

// A run cut off while the new files were being copied in leaves part of the
// live set: the memo table's new .dbf without its .dbt (so the table does not
// open and counts as needing the update), or a .dbf copy cut short before the
// index. The backup then holds the only whole copy of the old records.
TEST(SingleTableUpdate, InterruptedInstallKeepsTheOnlyCopy) {
  const struct {
    int number;
    const char* table;
    std::vector<const char*> exts;
  } cases[] = {
      {94, "bcprov", {"dbf", "dbt", "mdx"}},
      {92, "submit", {"dbf", "mdx"}},
  };
  for (const auto& c : cases) {
    Fixture f;
    const std::string clone = std::string("server/update/clone/updt00") +
                              std::to_string(Row(c.number).clone) + "/" + c.table + ".";
    for (const char* ext : c.exts) {
      f.in.Write(clone + ext, std::string("new ") + ext);
      f.in.Write(std::string("install/update/backup/") + c.table + "." + ext,
                 std::string("only copy ") + ext);
    }
    f.in.Write(std::string("data/") + c.table + ".dbf", "new dbf, cut short");
    const Files backup = f.in.Snapshot("install/update/backup");
    const Files data = f.in.Snapshot("data");

    std::string error;
    EXPECT_FALSE(f.Run({c.number}, &error)) << c.table;
    EXPECT_EQ(error, context::UpdateMessage(c.number, context::kCannotBackUp)) << c.table;
    EXPECT_FALSE(f.flags.IsSet(c.number)) << c.table;
    EXPECT_EQ(f.in.Snapshot("install/update/backup"), backup) << c.table;
    EXPECT_EQ(f.in.Snapshot("data"), data) << c.table;
  }
}

TEST(SingleTableUpdate, LocateCheckComesFirst) {
  Fixture f;
  f.in.Write("data/bcprov.dbf", "live");
  f.in.Write("install/update/bcprov.dbf", "stale work");
  const Files before = f.in.Snapshot("");
  std::string error;
  EXPECT_FALSE(f.Run({159}, &error));
  EXPECT_EQ(error, "Update0159- Unable to locate table files in data directory.");
  EXPECT_FALSE(f.flags.IsSet(159));
  EXPECT_EQ(f.in.Snapshot(""), before);
}

// The conversion comes once the old records are in the working copy and
// before the live table goes; whatever it answers, a failure is rolled back
// over a live table that was never removed.
TEST(SingleTableUpdate, ConversionBetweenFieldCopyAndInstall) {
  const struct {
    const char* what;
    int answer;  // 1 true, 0 false, -1 raises
    const char* message;
  } cases[] = {
      {"converts", 1, ""},
      {"answers false", 0, "Update0163- Unable to translate special field values."},
      {"raises", -1, "Update0163- Unexpected exception."},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.Submit();
    f.in.Write("server/update/clone/updt0060/submit.dbf", "updt0060 dbf");
    f.in.Write("server/update/clone/updt0060/submit.mdx", "updt0060 mdx");
    const Files data = f.in.Snapshot("data");

    SingleTableUpdate update;
    update.number = 163;
    update.tables = {"submit"};
    update.memo = MemoRule::kNo;
    update.test = Row(163).test;
    update.clone = 60;
    update.locate = true;
    int calls = 0;
    update.conversion = [&](UpdateContext& context, const std::string& old_folder,
                            const std::string& new_folder) {
      ++calls;
      EXPECT_EQ(&context, &f.context);
      EXPECT_EQ(old_folder, f.in.state.dirs.BackupDir);
      EXPECT_EQ(new_folder, f.in.state.dirs.UpdateDir);
      EXPECT_EQ(f.in.Snapshot("data"), data) << "the live table is still in place";
      EXPECT_EQ(f.in.Read("install/update/submit.dbf"), "updt0060 dbf+live dbf");
      if (c.answer < 0) throw std::runtime_error("conversion fault");
      return c.answer == 1;
    };
    std::vector<engine::UpdateEntry> entries{
        {163, [&](bool& applied) { return RunSingleTableUpdate(f.context, update, applied); },
         [&] { RestoreSingleTableUpdate(f.context, update); }}};
    EXPECT_EQ(engine::RunUpdates(0, entries, f.flags, f.in.state.ErrorText), c.answer == 1)
        << c.what;
    EXPECT_EQ(f.in.state.ErrorText, c.message) << c.what;
    EXPECT_EQ(calls, 1) << c.what;
    EXPECT_TRUE(f.flags.IsSet(163)) << c.what;
    if (c.answer == 1) {
      EXPECT_EQ(f.in.Snapshot("data"), (Files{{"submit.dbf", "updt0060 dbf+live dbf"},
                                              {"submit.mdx", "updt0060 mdx"}}));
    } else {
      EXPECT_EQ(f.in.Snapshot("data"), data) << c.what;
      EXPECT_TRUE(f.in.Has("install/update/submit.dbf")) << c.what << ": working copy stays";
    }
  }
}

// Two updates of one run on "submit", the second failing once the live
// files are gone: both restores take the run's first backup.
TEST(SingleTableUpdate, TwoUpdatesOnOneTableRollBackToBeforeTheRun) {
  Fixture f;
  f.Submit();
  const Files data = f.in.Snapshot("data");
  // Copies of 92: clone x2, backup x2, install x2; of 104: clone x2, backup
  // x2, then the first install copy.
  f.in.os.FailNth(Op::kCopy, 11);
  std::string error;
  EXPECT_FALSE(f.Run({92, 104}, &error));
  EXPECT_EQ(error, "Update0104- Unable to copy updated files to data directory.");
  EXPECT_TRUE(f.flags.IsSet(92));
  EXPECT_TRUE(f.flags.IsSet(104));
  EXPECT_EQ(f.in.Read("install/update/backup/original/submit.dbf"), "live dbf");
  EXPECT_EQ(f.in.Read("install/update/backup/submit.dbf"), "updt0036 dbf+live dbf");
  EXPECT_EQ(f.in.Snapshot("data"), data);
}

// A failed run leaves "original\" behind; the next run must not restore it.
TEST(SingleTableUpdate, SecondRunAfterAFailedRun) {
  Fixture f;
  f.Submit();
  f.in.os.FailNth(Op::kCopy, 11);
  EXPECT_FALSE(f.Run({92, 104}));
  ASSERT_TRUE(f.in.Has("install/update/backup/original/submit.dbf"));

  // The table changes between the runs; then the next run fails in 104.
  f.in.Write("data/submit.dbf", "edited dbf");
  const Files data = f.in.Snapshot("data");
  f.in.prepared = PreparedTables();
  f.in.os.FailNth(Op::kCopy, 5);  // 104's first install copy
  std::string error;
  EXPECT_FALSE(f.Run({104}, &error));
  EXPECT_EQ(error, "Update0104- Unable to copy updated files to data directory.");
  EXPECT_FALSE(f.in.Has("install/update/backup/original/submit.dbf"));
  EXPECT_EQ(f.in.Snapshot("data"), data);
}

// Every file operation of one update made to fail in turn, one per run. The
// data directory ends as before, or fully updated when only the final
// clean-up failed; the flag is set exactly for failures after the field copy.
TEST(SingleTableUpdate, EachFileOperationFailingInTurn) {
  const std::set<std::string> before_flag = {
      "Unable to delete files from previous update.", "Unable to copy clone table files.",
      "Unable to delete previous table backup files.",
      "Unable to backup table files prior to update.", "Unexpected exception."};
  const std::set<std::string> after_flag = {"Unable to delete original table files.",
                                            "Unable to copy updated files to data directory."};
  const int failures = testing::SweepFaults(
      {Op::kCopy, Op::kRemoveFile, Op::kRename, Op::kCreateDir, Op::kGetAttributes},
      [&](testing::FaultRun& run) {
        Fixture f;
        f.Submit();
        run.Arm(f.in.os, f.in.Snapshot("data"));
        std::string error;
        const bool ok = f.Run({92, 104}, &error);
        run.Finish(ok, error, f.in.Snapshot("data"));
        if (ok) return;
        ASSERT_GE(error.size(), 12u) << run.where();
        const int number = std::stoi(error.substr(6, 4));
        const std::string text = error.substr(12);
        if (after_flag.count(text)) {
          EXPECT_TRUE(f.flags.IsSet(number)) << run.where();
        } else {
          EXPECT_TRUE(before_flag.count(text)) << run.where();
          EXPECT_FALSE(f.flags.IsSet(number)) << run.where();
        }
      });
  EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace tabmend::replace
