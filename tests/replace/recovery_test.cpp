// Finishing what the journal of a cut-off run names, and refusing to guess
// when it cannot be read or acted on.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "engine/update_structures.h"
#include "support/installation.h"
#include "maint/reindex_all.h"
#include "replace/journal.h"
#include "replace/recovery.h"
#include "support/crash_os.h"

namespace tabmend::replace {
namespace {

using testing::Installation;
using Files = std::map<std::string, std::string>;

constexpr const char* kJournal = "install/update/replace.jnl";

// The state a run leaves when it is cut off while it installs "submit":
// the backup whole, the live .dbf gone, a staged copy cut short, the live
// .mdx already new.
struct CutOff {
  Installation in;
  Journal journal;

  CutOff() {
    in.Write("install/update/backup/submit.dbf", "old dbf");
    in.Write("install/update/backup/submit.mdx", "old mdx");
    in.Write("data/submit.~bf", "new d");
    in.Write("data/submit.mdx", "new mdx");
    in.Write("data/other.dbf", "untouched");
    journal = {92, {{"", "submit.dbf", in.state.dirs.BackupDir},
                    {"", "submit.mdx", in.state.dirs.BackupDir}}};
    in.Write(kJournal, EncodeJournal(journal));
  }

  bool Finish(std::string* message) {
    return FinishInterruptedReplacement(in.os, in.state.dirs, message);
  }
};

const Files kPutBack = {{"other.dbf", "untouched"}, {"submit.dbf", "old dbf"},
                        {"submit.mdx", "old mdx"}};

TEST(Recovery, PutsBackWhatTheJournalNames) {
  CutOff c;
  c.in.Write("install/update/replace.jn~", "a draft cut short");
  std::string message;
  EXPECT_TRUE(c.Finish(&message)) << message;
  EXPECT_EQ(c.in.Snapshot("data"), kPutBack) << "the staged copy is gone too";
  EXPECT_EQ(c.in.Snapshot("install/update"),
            (Files{{"backup/submit.dbf", "old dbf"}, {"backup/submit.mdx", "old mdx"}}))
      << "journal and draft removed, backup kept";
  EXPECT_TRUE(c.Finish(&message)) << "nothing left to do";
}

// Each step of the put-back failing in turn: the call fails, the journal
// stays, and the next call ends exactly as an uninterrupted one.
TEST(Recovery, FailedPutBackIsFinishedByTheNextCall) {
  for (testing::Op op : {testing::Op::kCopy, testing::Op::kFlush, testing::Op::kRemoveFile,
                         testing::Op::kRename, testing::Op::kSyncDir}) {
    for (int n = 1; n <= 3; ++n) {
      CutOff c;
      c.in.os.FailNth(op, n);
      std::string message;
      if (c.Finish(&message)) continue;  // fewer than n such calls
      EXPECT_NE(message.find("Unable to finish the interrupted Update0092: "), std::string::npos)
          << message;
      EXPECT_TRUE(c.in.Has(kJournal)) << message;
      c.in.os.FailNth(op, 0);
      EXPECT_TRUE(c.Finish(&message)) << message;
      EXPECT_EQ(c.in.Snapshot("data"), kPutBack) << message;
    }
  }
}

// The put-back itself cut off by a power loss at each of its operations: the
// next call finishes it.
TEST(Recovery, PutBackCutOffAnywhereIsFinishedByTheNextCall) {
  int points = 0;
  {
    CutOff c;
    testing::CrashOs counting(c.in.os, 0);
    std::string message;
    ASSERT_TRUE(FinishInterruptedReplacement(counting, c.in.state.dirs, &message)) << message;
    points = counting.operations();
  }
  ASSERT_GT(points, 4);
  for (auto folders :
       {testing::CrashOs::Folders::kOrdered, testing::CrashOs::Folders::kSyncedOnly}) {
    for (int n = 1; n <= points; ++n) {
      CutOff c;
      testing::CrashOs cut(c.in.os, n, folders);
      std::string message;
      FinishInterruptedReplacement(cut, c.in.state.dirs, &message);
      ASSERT_TRUE(cut.crashed()) << n;
      testing::CrashOs again(c.in.os, 0);
      EXPECT_TRUE(FinishInterruptedReplacement(again, c.in.state.dirs, &message)) << n << message;
      EXPECT_EQ(c.in.Snapshot("data"), kPutBack) << "point " << n;
      EXPECT_FALSE(c.in.Has(kJournal)) << "point " << n;
    }
  }
}

// A journal that cannot be read, or names a copy that is not there: the call
// fails with a message that says so and touches nothing.
TEST(Recovery, RefusesToGuess) {
  const std::string good = [] {
    CutOff c;
    return c.in.Read(kJournal);
  }();
  const struct {
    const char* what;
    std::function<void(CutOff&)> arrange;
    const char* says;
  } cases[] = {
      {"empty", [](CutOff& c) { c.in.Write(kJournal, ""); }, "cannot be read"},
      {"last line missing",
       [&](CutOff& c) { c.in.Write(kJournal, good.substr(0, good.size() - 4)); },
       "cannot be read"},
      {"a line after the end", [&](CutOff& c) { c.in.Write(kJournal, good + "file\t\tx.dbf\tC:\\\n"); },
       "cannot be read"},
      {"folder leaves the data directory",
       [](CutOff& c) {
         c.journal.files[0].folder = "..\\";
         c.in.Write(kJournal, EncodeJournal(c.journal));
       },
       "cannot be read"},
      {"not a table file",
       [](CutOff& c) {
         c.journal.files[0].name = "quillon.exe";
         c.in.Write(kJournal, EncodeJournal(c.journal));
       },
       "cannot be read"},
      {"other layout", [&](CutOff& c) { c.in.Write(kJournal, "tabmend replacement journal 2" + good.substr(29)); },
       "cannot be read"},
      {"backup removed by hand",
       [](CutOff& c) { std::filesystem::remove(c.in.At("install/update/backup/submit.mdx")); },
       "is missing"},
  };
  for (const auto& k : cases) {
    CutOff c;
    k.arrange(c);
    const Files before = c.in.Snapshot("");
    std::string message;
    EXPECT_FALSE(c.Finish(&message)) << k.what;
    EXPECT_NE(message.find(k.says), std::string::npos) << k.what << ": " << message;
    EXPECT_NE(message.find("Nothing was changed"), std::string::npos) << k.what << ": " << message;
    EXPECT_EQ(c.in.Snapshot(""), before) << k.what;
  }
}

// A table that cannot be put back does not keep the others from theirs;
// the journal stays for it and the next call finishes.
TEST(Recovery, EveryTableIsAttempted) {
  CutOff c;
  c.in.Write("install/update/backup/archub92/2004/bcclaim.dbf", "old claims");
  c.in.Write("install/update/backup/archub92/2004/bcclaim.mdx", "old claims mdx");
  c.in.Write("data/archub92/2004/bcclaim.mdx", "new claims mdx");
  const std::string archive = c.in.state.dirs.BackupDir + "archub92\\2004\\";
  c.journal.files.insert(c.journal.files.begin(),
                         {{"archub92\\2004\\", "bcclaim.dbf", archive},
                          {"archub92\\2004\\", "bcclaim.mdx", archive}});
  c.in.Write(kJournal, EncodeJournal(c.journal));
  std::filesystem::create_directories(c.in.At("data/archub92/2004/bcclaim.~bf"));

  std::string message;
  EXPECT_FALSE(c.Finish(&message));
  EXPECT_NE(message.find("bcclaim.~bf"), std::string::npos) << message;
  EXPECT_EQ(c.in.Read("data/submit.dbf"), "old dbf") << "the table after it went back";
  EXPECT_FALSE(c.in.Has("data/submit.~bf"));
  EXPECT_TRUE(c.in.Has(kJournal));

  std::filesystem::remove(c.in.At("data/archub92/2004/bcclaim.~bf"));
  EXPECT_TRUE(c.Finish(&message)) << message;
  EXPECT_EQ(c.in.Read("data/archub92/2004/bcclaim.dbf"), "old claims");
  EXPECT_EQ(c.in.Read("data/archub92/2004/bcclaim.mdx"), "old claims mdx");
  EXPECT_FALSE(c.in.Has(kJournal));
}

// A draft left whole without a journal was cut off while it replaced one
// that named at least as much: it is finished as the journal. One cut
// short is removed and nothing else is touched.
TEST(Recovery, WholeDraftWithoutAJournalIsTakenUp) {
  {
    CutOff c;
    std::filesystem::rename(c.in.At(kJournal), c.in.At("install/update/replace.jn~"));
    std::string message;
    EXPECT_TRUE(c.Finish(&message)) << message;
    EXPECT_EQ(c.in.Snapshot("data"), kPutBack);
    EXPECT_FALSE(c.in.Has("install/update/replace.jn~"));
    EXPECT_FALSE(c.in.Has(kJournal));
  }
  {
    CutOff c;
    const std::string text = c.in.Read(kJournal);
    std::filesystem::remove(c.in.At(kJournal));
    c.in.Write("install/update/replace.jn~", text.substr(0, text.size() - 4));
    const Files data = c.in.Snapshot("data");
    std::string message;
    EXPECT_TRUE(c.Finish(&message)) << message;
    EXPECT_EQ(c.in.Snapshot("data"), data);
    EXPECT_FALSE(c.in.Has("install/update/replace.jn~"));
  }
}

// Replacing a journal by one that names more, cut off at each operation:
// the next call puts back at least what the old journal named, and leaves
// no journal.
TEST(Recovery, ReplacingTheJournalCutOffAnywhere) {
  const auto arrange = [](CutOff& c) {
    c.in.Write("install/update/backup/payer.dbf", "old payer");
    c.in.Write("install/update/backup/payer.mdx", "old payer mdx");
    Journal more = c.journal;
    more.files.push_back({"", "payer.dbf", c.in.state.dirs.BackupDir});
    more.files.push_back({"", "payer.mdx", c.in.state.dirs.BackupDir});
    return more;
  };
  int points = 0;
  {
    CutOff c;
    const Journal more = arrange(c);
    testing::CrashOs counting(c.in.os, 0);
    ASSERT_TRUE(ReplaceJournal(counting, c.in.state.dirs.UpdateDir, more));
    points = counting.operations();
  }
  ASSERT_GT(points, 3);
  for (auto folders :
       {testing::CrashOs::Folders::kOrdered, testing::CrashOs::Folders::kSyncedOnly}) {
    for (int n = 1; n <= points; ++n) {
      CutOff c;
      const Journal more = arrange(c);
      testing::CrashOs cut(c.in.os, n, folders);
      ReplaceJournal(cut, c.in.state.dirs.UpdateDir, more);
      ASSERT_TRUE(cut.crashed()) << n;
      testing::CrashOs again(c.in.os, 0);
      std::string message;
      EXPECT_TRUE(FinishInterruptedReplacement(again, c.in.state.dirs, &message)) << n << message;
      EXPECT_EQ(c.in.Read("data/submit.dbf"), "old dbf") << "point " << n;
      EXPECT_EQ(c.in.Read("data/submit.mdx"), "old mdx") << "point " << n;
      EXPECT_FALSE(c.in.Has(kJournal)) << "point " << n;
    }
  }
}

TEST(Recovery, JournalTextRoundTrips) {
  const Journal journal{167, {{"", "bsclaim.dbf", "C:\\Q\\UPDATE\\BACKUP\\"},
                              {"archub92\\2004\\", "bsrecid.mdx", "C:\\Q\\UPDATE\\BACKUP\\archub92\\2004\\original\\"}}};
  const std::string text = EncodeJournal(journal);
  EXPECT_EQ(text.substr(0, 44), "tabmend replacement journal 1\nupdate\t0167\nfi");
  Journal read;
  ASSERT_TRUE(ParseJournal(text, &read));
  EXPECT_EQ(read.update, 167);
  ASSERT_EQ(read.files.size(), 2u);
  EXPECT_EQ(read.files[1].folder, "archub92\\2004\\");
  EXPECT_EQ(read.files[1].name, "bsrecid.mdx");
  EXPECT_EQ(read.files[1].copy, journal.files[1].copy);
}

// Both entries that work on the tables finish a journal before anything
// else, even before they find that they have nothing else to do.
TEST(Recovery, UpdateAndReindexFinishAJournalFirst) {
  for (const char* entry : {"update", "reindex"}) {
    CutOff c;
    const bool ok = std::string(entry) == "update"
                        ? engine::UpdateDatabaseStructuresWork(c.in.call, "abc")
                        : maint::ReindexAllDatabaseFiles(
                              c.in.call, [](context::Call&, const std::string&, const std::string&,
                                            std::string*) { return true; });
    EXPECT_FALSE(ok) << entry << ": no release text / no configuration file";
    EXPECT_EQ(c.in.Snapshot("data"), kPutBack) << entry;
    EXPECT_FALSE(c.in.Has(kJournal)) << entry;

    CutOff refused;
    std::filesystem::remove(refused.in.At("install/update/backup/submit.dbf"));
    const Files before = refused.in.Snapshot("");
    const bool refused_ok = std::string(entry) == "update"
                                ? engine::UpdateDatabaseStructuresWork(refused.in.call, "3.5.0.0")
                                : maint::ReindexAllDatabaseFiles(
                                      refused.in.call, [](context::Call&, const std::string&,
                                                          const std::string&, std::string*) {
                                        ADD_FAILURE() << "reindexed past a journal";
                                        return true;
                                      });
    EXPECT_FALSE(refused_ok) << entry;
    EXPECT_NE(refused.in.state.ErrorText.find("the backup file"), std::string::npos)
        << entry << ": " << refused.in.state.ErrorText;
    EXPECT_EQ(refused.in.Snapshot(""), before) << entry;
  }
}

}  // namespace
}  // namespace tabmend::replace
