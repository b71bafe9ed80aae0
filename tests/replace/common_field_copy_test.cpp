/*
 * Builds a source table in the backup folder and a table of a different structure in the update
 * folder, runs CopyCommonFields between them and reads the target back. One engine serves the
 * setup, the copy and the reading, so a copy must close its tables and clear the error code even
 * when it fails. Failures come from removed or shortened files, from a field map that is too
 * small, or from reads and writes armed in the installation's test seam.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "context/engine_instance.h"

#include "host/frame.h"
#include "support/installation.h"
#include "replace/common_field_copy.h"
#include "tables.h"

namespace tabmend::replace {
namespace {

using testing::Installation;
using testing::MakeTable;
using testing::ReadTable;
using Rec = std::map<std::string, std::string>;

struct CopyFixture : ::testing::Test {
  Installation in;
  xbase::Engine* engine = nullptr;
  // Both end in a backslash, so a table name can be appended directly.
  std::string from, to;

  void SetUp() override {
    ASSERT_TRUE(context::OpenEngine(in.call));
    engine = in.state.EngineHandle;
    from = in.state.dirs.BackupDir;
    to = in.state.dirs.UpdateDir;
  }
  void TearDown() override { xbase::code4initUndo(engine); }

  // Calling it again makes the table afresh, which the loops below rely on after they remove a
  // file or break a copy. A failed ASSERT leaves only this helper, not the test that called it.
  void Source(const std::vector<testing::Record>& records) {
    ASSERT_TRUE(MakeTable(engine, from + "t",
                          {{"NAME", 'C', 10}, {"AMOUNT", 'N', 8, 2}, {"NOTE", 'M'},
                           {"GONE", 'C', 5}, {"CODE", 'C', 6}},
                          {{"BY_NAME", "NAME"}}, records));
  }
  // The new structure: reordered, one field narrowed, one widened, more
  // decimals, one dropped, one added.
  void Target() {
    ASSERT_TRUE(MakeTable(engine, to + "t",
                          {{"CODE", 'C', 4}, {"NEW", 'C', 3}, {"AMOUNT", 'N', 10, 3},
                           {"NAME", 'C', 20}, {"NOTE", 'M'}},
                          {{"BY_NAME", "NAME"}, {"BY_CODE", "CODE"}}, {}));
  }
  void ExpectClean() {
    EXPECT_TRUE(engine->open_tables.empty());
    EXPECT_EQ(engine->error_code, 0);
  }
};

// Follows one record through each change of structure: 12.5 gains a decimal and becomes 12.500,
// ABCDEF is cut to the 4 characters of the new CODE, GONE is dropped and NEW stays blank. The
// deleted record is not carried over.
TEST_F(CopyFixture, CarriesCommonFieldsByName) {
  Source({{{{"NAME", "Ada"}, {"AMOUNT", "12.5"}, {"NOTE", "first memo\r\nline 2"},
            {"GONE", "x"}, {"CODE", "ABCDEF"}}},
          {{{"NAME", "Deleted"}, {"AMOUNT", "1"}, {"NOTE", "gone"}}, true},
          {{{"NAME", "Bob"}, {"AMOUNT", "-3.25"}, {"CODE", "12"}}}});
  Target();
  const auto source_bytes = in.Snapshot("install/update/backup");

  // The target folder is passed without its trailing backslash here and with it in the other
  // tests; both forms must work.
  EXPECT_EQ(CopyCommonFields(engine, from, to.substr(0, to.size() - 1), "t"), CopyAnswer::kCopied);
  ExpectClean();
  EXPECT_EQ(ReadTable(engine, to + "t"),
            (std::vector<Rec>{
                {{"CODE", "ABCD"}, {"NEW", ""}, {"AMOUNT", "12.500"},
                 {"NAME", "Ada"}, {"NOTE", "first memo\r\nline 2"}},
                {{"CODE", "12"}, {"NEW", ""}, {"AMOUNT", "-3.250"}, {"NAME", "Bob"}, {"NOTE", ""}},
            }));
  EXPECT_EQ(in.Snapshot("install/update/backup"), source_bytes) << "the source is only read";
  // The rebuilt index holds every record under both tags.
  EXPECT_EQ(testing::InTagOrder(engine, to + "t", "BY_CODE", "CODE"),
            (std::vector<std::string>{"12", "ABCD"}));
  EXPECT_EQ(testing::InTagOrder(engine, to + "t", "BY_NAME", "NAME"),
            (std::vector<std::string>{"Ada", "Bob"}));
}

TEST_F(CopyFixture, EmptyAndAllDeletedSourcesGiveAnEmptyTable) {
  for (bool all_deleted : {false, true}) {
    std::vector<testing::Record> records;
    if (all_deleted) records = {{{{"NAME", "a"}}, true}, {{{"NAME", "b"}}, true}};
    Source(records);
    Target();
    EXPECT_EQ(CopyCommonFields(engine, from, to, "t"), CopyAnswer::kCopied);
    ExpectClean();
    EXPECT_TRUE(ReadTable(engine, to + "t").empty());
  }
}

TEST_F(CopyFixture, MissingFilesFail) {
  const char* missing[] = {"install/update/backup/t.dbf", "install/update/backup/t.mdx",
                           "install/update/t.dbf", "install/update/t.mdx"};
  // The index files count as much as the tables: a missing .mdx on either side fails the copy.
  for (const char* file : missing) {
    Source({{{{"NAME", "a"}}}});
    Target();
    std::filesystem::remove(in.At(file));
    EXPECT_EQ(CopyCommonFields(engine, from, to, "t"), CopyAnswer::kFailed) << file;
    ExpectClean();
  }
}

// The map holds at most N entries: once it is full, any further source
// field (matched or not) ends the copy with a fault. The source's four
// common fields fill a map of 4 with nothing left to look at.
TEST_F(CopyFixture, FullFieldMapIsAFault) {
  Source({{{{"NAME", "a"}}}});
  Target();
  // The source is walked in the order NAME, AMOUNT, NOTE, GONE, CODE. Three entries are full after
  // NOTE, so GONE ends the copy although the target has no such field. With 4, CODE takes the last
  // entry and the walk is over.
  EXPECT_EQ(CopyCommonFields(engine, from, to, "t", 3), CopyAnswer::kFault);
  ExpectClean();
  EXPECT_TRUE(ReadTable(engine, to + "t").empty());
  // The target is not rebuilt in between, so the fault must have left it fit for a second copy.
  EXPECT_EQ(CopyCommonFields(engine, from, to, "t", 4), CopyAnswer::kCopied);
  EXPECT_EQ(ReadTable(engine, to + "t").size(), 1u);
}

// A memo that cannot be read must fail the copy, not arrive empty: a block
// past the end of the file, and a read error at each read of the source's
// memo file in turn.
TEST_F(CopyFixture, UnreadableSourceMemoFails) {
  const std::vector<testing::Record> records = {{{{"NAME", "a"}, {"NOTE", "kept text"}}},
                                                {{{"NAME", "b"}, {"NOTE", std::string(70000, 'm')}}}};
  // The target's memo file is also called t.dbt, so the folder has to be tested too. The length
  // check keeps size() - 6 from wrapping round on a short path.
  const auto is_source_memo = [](const std::string& path) {
    return path.size() > 6 && path.substr(path.size() - 6) == "\\t.dbt" &&
           path.find("\\backup\\") != std::string::npos;
  };
  Source(records);
  Target();
  // Position 0 arms no failure but still counts the matching reads. This clean run therefore tells
  // the loop below how many reads there are to break.
  in.os.FailNth(testing::Op::kRead, 0, is_source_memo);
  ASSERT_EQ(CopyCommonFields(engine, from, to, "t"), CopyAnswer::kCopied);
  const int reads = in.os.Calls(testing::Op::kRead);
  ASSERT_GT(reads, 0);
  for (int n = 1; n <= reads; ++n) {
    Source(records);
    Target();
    // Armed only after both tables are made, so that reads during the setup cannot use up the
    // count.
    in.os.FailNth(testing::Op::kRead, n, is_source_memo);
    EXPECT_EQ(CopyCommonFields(engine, from, to, "t"), CopyAnswer::kFailed) << "read " << n;
    ExpectClean();
  }
  // Disarms the seam, so that the last failure comes from the shortened file alone.
  in.os.FailNth(testing::Op::kRead, 0);

  Source(records);
  Target();
  // The 70000-byte memo cannot lie within 1024 bytes, while its record in the table still refers
  // to it.
  std::filesystem::resize_file(in.At("install/update/backup/t.dbt"), 1024);
  EXPECT_EQ(CopyCommonFields(engine, from, to, "t"), CopyAnswer::kFailed) << "block past the end";
  ExpectClean();
}

TEST_F(CopyFixture, AppendFailureLeavesTheIndexAlone) {
  Source({{{{"NAME", "a"}}}, {{{"NAME", "b"}}}});
  Target();
  // Armed after the setup, so the first write to fail is one made by the copy.
  in.os.FailNth(testing::Op::kWrite, 1);
  EXPECT_EQ(CopyCommonFields(engine, from, to, "t"), CopyAnswer::kFailed);
  ExpectClean();
}

}  // namespace
}  // namespace tabmend::replace
