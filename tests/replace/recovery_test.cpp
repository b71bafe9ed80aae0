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
