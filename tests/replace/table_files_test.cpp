/*
 * Checks the file-level steps that table replacement is built from, run against a scratch
 * installation whose folders are compared as name-to-content maps. A table's file set drives the
 * preparing, copying and restoring alike, so its order decides what a failure halfway leaves
 * behind. Preparation also depends on the run's record of folders and tables already prepared,
 * whereas restoring takes no such record and goes by the files it finds under "original\". That is
 * why stale copies there have to be cleared first.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "support/installation.h"
#include "replace/table_files.h"

namespace tabmend::replace {
namespace {

using testing::Installation;
using Files = std::map<std::string, std::string>;

const TableFiles kSubmit{"submit", false};
// The true flag adds the .dbt memo file to the set, between the table and its index.
const TableFiles kPatient{"patient", true};

TEST(TableFiles, FileSetOrder) {
  EXPECT_EQ(kSubmit.Names(), (std::vector<std::string>{"submit.dbf", "submit.mdx"}));
  EXPECT_EQ(kPatient.Names(),
            (std::vector<std::string>{"patient.dbf", "patient.dbt", "patient.mdx"}));
}

// Three preparations of one backup folder in a run: the first clears stale
// "original\" copies, the second keeps the first backup there, the third
// leaves that copy alone.
TEST(TableFiles, KeepOriginalRule) {
  Installation in;
  const std::string backup = in.state.dirs.BackupDir;
  in.Write("install/update/backup/original/patient.dbf", "stale dbf");
  in.Write("install/update/backup/original/patient.dbt", "stale dbt");
  in.Write("install/update/backup/original/other.dbf", "not ours");
  in.Write("install/update/backup/patient.dbf", "old backup");

  // The record is still empty, so this counts as the run's first preparation: "old backup" is
  // deleted, not kept as an original. Only patient's own names are touched, which is why other.dbf
  // survives.
  ASSERT_TRUE(PrepareTableFolder(in.os, in.prepared, kPatient, backup, true));
  EXPECT_EQ(in.Snapshot("install/update/backup"), (Files{{"original/other.dbf", "not ours"}}));

  for (const char* ext : {"dbf", "dbt", "mdx"}) {
    in.Write(std::string("install/update/backup/patient.") + ext, std::string("first ") + ext);
  }
  // Without the trailing "\" the folder is the same folder and the same key.
  ASSERT_TRUE(PrepareTableFolder(in.os, in.prepared, kPatient,
                                 backup.substr(0, backup.size() - 1), true));
  EXPECT_EQ(in.Snapshot("install/update/backup"),
            (Files{{"original/other.dbf", "not ours"},
                   {"original/patient.dbf", "first dbf"},
                   {"original/patient.dbt", "first dbt"},
                   {"original/patient.mdx", "first mdx"}}));

  // No .dbt is written this time, and the third preparation must still succeed with that file
  // absent.
  in.Write("install/update/backup/patient.dbf", "second dbf");
  in.Write("install/update/backup/patient.mdx", "second mdx");
  ASSERT_TRUE(PrepareTableFolder(in.os, in.prepared, kPatient, backup, true));
  EXPECT_EQ(in.Read("install/update/backup/original/patient.dbf"), "first dbf");
  EXPECT_FALSE(in.Has("install/update/backup/patient.dbf"));
}

TEST(TableFiles, PrepareWithoutKeepOriginalOnlyDeletes) {
  Installation in;
  in.Write("data/submit.dbf", "x");
  in.Write("data/submit.mdx", "x");
  in.Write("data/submit.dbt", "not in the set");
  ASSERT_TRUE(PrepareTableFolder(in.os, in.prepared, kSubmit, in.state.dirs.DataDir, false));
  EXPECT_EQ(in.Snapshot("data"), (Files{{"submit.dbt", "not in the set"}}));
  // Without keep-original the folder and table are not recorded as prepared.
  EXPECT_FALSE(in.prepared.Contains(PreparedTables::Key(in.state.dirs.DataDir, "submit")));
  // Nothing to delete is success too.
  EXPECT_TRUE(PrepareTableFolder(in.os, in.prepared, kSubmit, in.state.dirs.DataDir, false));
}

TEST(TableFiles, PrepareFailsWhenAFileStays) {
  Installation in;
  in.Write("data/submit.dbf", "x");
  in.Write("data/submit.mdx", "x");
  // Removal follows the set order, so the second call is the one for submit.mdx: submit.dbf is
  // already gone and is not put back.
  in.os.FailNth(testing::Op::kRemoveFile, 2);
  EXPECT_FALSE(PrepareTableFolder(in.os, in.prepared, kSubmit, in.state.dirs.DataDir, false));
  EXPECT_EQ(in.Snapshot("data"), (Files{{"submit.mdx", "x"}}));
}

TEST(TableFiles, CopyStopsAtTheFirstMissingFile) {
  Installation in;
  in.Write("server/update/clone/updt0047/patient.dbf", "new dbf");
  in.Write("server/update/clone/updt0047/patient.mdx", "new mdx");
  in.Write("install/update/patient.mdx", "old mdx");
  const std::string clone = in.state.dirs.ServerDir + "update\\clone\\updt0047";
  // The clone has no patient.dbt, so the copy ends after the .dbf and never reaches the index,
  // leaving "old mdx" although a new one is available.
  EXPECT_FALSE(CopyTableFiles(in.os, kPatient, clone, in.state.dirs.UpdateDir));
  EXPECT_EQ(in.Read("install/update/patient.dbf"), "new dbf");
  EXPECT_EQ(in.Read("install/update/patient.mdx"), "old mdx");

  in.Write("server/update/clone/updt0047/patient.dbt", "new dbt");
  EXPECT_TRUE(CopyTableFiles(in.os, kPatient, clone, in.state.dirs.UpdateDir));
  EXPECT_EQ(in.Read("install/update/patient.mdx"), "new mdx");
}

TEST(TableFiles, RestorePrefersTheRunsFirstBackup) {
  Installation in;
  in.Write("install/update/backup/submit.dbf", "second");
  in.Write("install/update/backup/submit.mdx", "second");
  in.Write("data/submit.dbf", "live");
  // With nothing under "original\", the plain backup is used and overwrites the live .dbf.
  RestoreTableFiles(in.os, kSubmit, in.state.dirs.BackupDir, in.state.dirs.DataDir);
  EXPECT_EQ(in.Snapshot("data"), (Files{{"submit.dbf", "second"}, {"submit.mdx", "second"}}));

  in.Write("install/update/backup/original/submit.dbf", "first");
  in.Write("install/update/backup/original/submit.mdx", "first");
  in.os.FailNth(testing::Op::kCopy, 1);  // a failed copy does not stop the others
  RestoreTableFiles(in.os, kSubmit, in.state.dirs.BackupDir, in.state.dirs.DataDir);
  // The count starts when the fault is armed, so the failing copy is submit.dbf, which keeps
  // "second" from the earlier restore while submit.mdx becomes "first".
  EXPECT_EQ(in.Snapshot("data"), (Files{{"submit.dbf", "second"}, {"submit.mdx", "first"}}));
}

}  // namespace
}  // namespace tabmend::replace
