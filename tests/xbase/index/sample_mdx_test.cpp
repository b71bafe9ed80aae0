// Indexes written by other programs: open, walk, seek, and rebuild a copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "xbase/index/dbf_fixture.h"
#include "support/temp_dir.h"
#include "support/test_os.h"
#include "xbase/index/mdx_index.h"

namespace tabmend::xbase {
namespace {

const std::string kSamples = std::string(TABMEND_SOURCE_DIR) + "/tests/fixtures/interop/mdx-samples/";

// Each step passes the last record number back in as the position to continue from. Any result
// other than kRecord ends the loop, so a failed step shows up as a list that is too short.
std::vector<std::uint32_t> Walk(IndexTag* tag) {
  std::vector<std::uint32_t> order;
  std::uint32_t r = 0;
  for (OrderStep s = tag->First(&r); s == OrderStep::kRecord; s = tag->Next(r, &r)) order.push_back(r);
  return order;
}

struct Sample {
  const char* dbf;
  const char* mdx;
};

// The table is read first because Open needs its fields. Open also receives the table pointer, and
// callers declare the table before the index so that it is destroyed after it. A failed open
// returns null, which callers must check.
std::unique_ptr<MdxIndex> OpenSample(testing::TestOs& os, testing::DbfFixture* table,
                                     const std::string& dbf, const std::string& mdx) {
  EXPECT_TRUE(table->Read(dbf));
  int code = 0;
  std::string error;
  auto index = MdxIndex::Open(os, mdx, table->fields, table, false, &code, &error);
  EXPECT_NE(index, nullptr) << error;
  return index;
}

class SampleIndex : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"TEST.DBF", "TEST.MDX", "TDBF_DEMO.DBF", "tdbf_demo.mdx"}) {
      // The tests work on copies because Rebuild changes the index file.
      std::filesystem::copy_file(kSamples + f, dir_.at(f));
      // A copy can inherit a read-only mode from its source, which would stop the rebuild from
      // writing.
      std::filesystem::permissions(dir_.at(f), std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::add);
    }
  }
  testing::TempDir dir_;
  testing::TestOs os_;
};

TEST_F(SampleIndex, DbaseFileWalksAndSeeksBothTags) {
  testing::DbfFixture table;
  auto index = OpenSample(os_, &table, dir_.at("TEST.DBF"), dir_.at("TEST.MDX"));
  ASSERT_NE(index, nullptr);
  ASSERT_EQ(index->tag_count(), 2u);
  IndexTag* test1 = index->FindTag("test1");
  IndexTag* test2 = index->FindTag("TEST2");
  ASSERT_TRUE(test1 && test2);
  EXPECT_EQ(test1->type(), KeyType::kChar);
  EXPECT_EQ(test1->key_length(), 50);
  EXPECT_EQ(test2->type(), KeyType::kNumber);
  EXPECT_EQ(test2->expression(), "test2");
  // Record 3 leads because its key starts with "0t", and '0' sorts before 't'.
  EXPECT_EQ(Walk(test1), (std::vector<std::uint32_t>{3, 1, 2}));
  EXPECT_EQ(Walk(test2), (std::vector<std::uint32_t>{1, 3, 2}));

  std::uint32_t r = 0;
  ASSERT_EQ(test1->Seek("test", &r), OrderStep::kRecord);
  EXPECT_EQ(r, 1u);
  // SeekNext resumes after the record in r: from 1 it reaches 2, and from 2 it reports kEnd
  // because no further key matches.
  ASSERT_EQ(test1->SeekNext("test", r, &r), OrderStep::kRecord);
  EXPECT_EQ(r, 2u);
  EXPECT_EQ(test1->SeekNext("test", r, &r), OrderStep::kEnd);
  ASSERT_EQ(test1->Seek("0t", &r), OrderStep::kRecord);
  EXPECT_EQ(r, 3u);
  EXPECT_EQ(test1->Seek("test3", &r), OrderStep::kEnd);
  ASSERT_EQ(test2->Seek("15", &r), OrderStep::kRecord);
  EXPECT_EQ(r, 3u);
  // A numeric tag compares the seek text by value, so the leading space and the trailing ".0" make
  // no difference.
  ASSERT_EQ(test2->Seek(" 20.0", &r), OrderStep::kRecord);
  EXPECT_EQ(r, 2u);
  // 16 falls between the stored 15 and 20, and the seek reports kEnd instead of stopping at the
  // next higher key.
  EXPECT_EQ(test2->Seek("16", &r), OrderStep::kEnd);
}

TEST_F(SampleIndex, OtherWriterFileWalksInKeyOrder) {
  testing::DbfFixture table;
  auto index = OpenSample(os_, &table, dir_.at("TDBF_DEMO.DBF"), dir_.at("tdbf_demo.mdx"));
  ASSERT_NE(index, nullptr);
  IndexTag* id = index->FindTag("ID");
  ASSERT_NE(id, nullptr);
  std::vector<std::pair<std::string, std::uint32_t>> expected;
  for (std::uint32_t r = 1; r <= table.records.size(); ++r) {
    // Record numbers start at 1 and the vector at 0. Sorting the pairs puts equal keys in record
    // number order, which the walk must match.
    expected.emplace_back(table.fields[0].Bytes(table.records[r - 1]), r);
  }
  std::sort(expected.begin(), expected.end());
  std::vector<std::uint32_t> want;
  for (auto& e : expected) want.push_back(e.second);
  // The fixed count catches a table that was read only in part, which could otherwise shrink the
  // expected order unnoticed.
  EXPECT_EQ(table.records.size(), 17u);
  EXPECT_EQ(Walk(id), want);
  std::uint32_t r = 0;
  ASSERT_EQ(id->Seek("b2", &r), OrderStep::kRecord);
  EXPECT_EQ(r, 2u);
}

TEST_F(SampleIndex, RebuiltCopiesKeepTheOrder) {
  for (Sample s : {Sample{"TEST.DBF", "TEST.MDX"}, Sample{"TDBF_DEMO.DBF", "tdbf_demo.mdx"}}) {
    testing::DbfFixture table;
    std::vector<std::vector<std::uint32_t>> before;
    {
      // The inner block destroys the first index before the file is opened again, so the second
      // round of walks reads what the rebuild left in the file.
      auto index = OpenSample(os_, &table, dir_.at(s.dbf), dir_.at(s.mdx));
      ASSERT_NE(index, nullptr);
      for (std::size_t i = 0; i < index->tag_count(); ++i) before.push_back(Walk(index->tag(i)));
      ASSERT_TRUE(index->Rebuild()) << index->error_text();
      for (std::size_t i = 0; i < index->tag_count(); ++i) EXPECT_EQ(Walk(index->tag(i)), before[i]) << s.mdx;
    }
    auto again = OpenSample(os_, &table, dir_.at(s.dbf), dir_.at(s.mdx));
    ASSERT_NE(again, nullptr);
    // The saved orders are looked up by tag position, so the counts must match before before[i] is
    // used.
    ASSERT_EQ(again->tag_count(), before.size());
    for (std::size_t i = 0; i < again->tag_count(); ++i) EXPECT_EQ(Walk(again->tag(i)), before[i]) << s.mdx;
  }
}

}  // namespace
}  // namespace tabmend::xbase
