#include <gtest/gtest.h>

#include "context/engine_instance.h"
#include "convert/claim_key.h"
#include "convert/convert_table.h"
#include "support/installation.h"
#include "tables.h"

namespace tabmend::convert {
namespace {

using testing::Installation;
using testing::MakeTable;

TEST(ClaimKeyTest, RightAlignsTenDigitsAndBeyondThirtyTwoBits) {
  EXPECT_EQ(ClaimKey(4711), "      4711");
  EXPECT_EQ(ClaimKey(2147483648LL), "2147483648");
  EXPECT_EQ(ClaimKey(9999999999LL), "9999999999");
}

TEST(ClaimKeyTest, ReadsOnlyWholeNumbersThatFitTheField) {
  struct Case {
    const char* text;
    int width;
    bool ok;
    ClaimNumber value;
  } cases[] = {
      {"      4711", 10, true, 4711},
      {"9999999999", 10, true, 9999999999LL},
      {"2147483648", 10, true, 2147483648LL},
      {"   12.000", 9, true, 12},
      {"          ", 10, false, 0},
      {"  -12", 5, false, 0},
      {" 12.5", 5, false, 0},
      {"12 34", 5, false, 0},
      {"1e5", 3, false, 0},
      {"12345678901", 10, false, 0},
  };
  for (const Case& c : cases) {
    ClaimNumber value = -1;
    EXPECT_EQ(ParseClaimNumber(c.text, c.width, &value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

struct ConvertTableTest : ::testing::Test {
  Installation in;
  xbase::Engine* engine = nullptr;
  std::string folder;

  void SetUp() override {
    ASSERT_TRUE(context::OpenEngine(in.call));
    engine = in.state.EngineHandle;
    folder = in.state.dirs.DataDir;
    ASSERT_TRUE(MakeTable(engine, folder + "rel",
                          {{"CLAIM", 'N', 10}, {"TYPE", 'C', 2}, {"SEQ", 'N', 3}, {"TEXT", 'C', 8}},
                          {{"BY_TYPE", "STR(CLAIM,10)+TYPE"}},
                          {{{{"CLAIM", "9999999999"}, {"TYPE", "AA"}, {"SEQ", "4"}, {"TEXT", "gone"}}, true},
                           {{{"CLAIM", "9999999999"}, {"TYPE", "AA"}, {"SEQ", "2"}, {"TEXT", "live"}}},
                           {{{"CLAIM", "9999999999"}, {"TYPE", "AB"}, {"SEQ", "9"}}},
                           {{{"CLAIM", "12"}, {"TYPE", "AA"}, {"SEQ", "1"}}}}));
  }
  void TearDown() override { xbase::code4initUndo(engine); }
};

TEST_F(ConvertTableTest, SeeksPassOverDeletedRecordsWhenAsked) {
  ConvertTable rel(in.call);
  ASSERT_TRUE(rel.Open(folder, "rel", "BY_TYPE"));
  xbase::Field* text = rel.Required("TEXT");
  const std::string prefix = ClaimKey(9999999999LL) + "AA";
  ASSERT_EQ(rel.Seek(prefix, true), SeekAnswer::kFound);
  EXPECT_EQ(Text(text), "live");
  EXPECT_EQ(rel.SeekNext(prefix, true), SeekAnswer::kNone);
  EXPECT_EQ(rel.Seek(ClaimKey(13) + "AA", true), SeekAnswer::kNone);
  EXPECT_TRUE(rel.ok());
  EXPECT_TRUE(rel.Close());
}

TEST_F(ConvertTableTest, NextSequenceCountsEveryRecordOfTheClaimAndType) {
  ConvertTable rel(in.call);
  ASSERT_TRUE(rel.Open(folder, "rel", "BY_TYPE"));
  xbase::Field* seq = rel.Required("SEQ");
  long next = 0;
  ASSERT_TRUE(rel.NextSequence(ClaimKey(9999999999LL) + "AA", seq, &next));
  EXPECT_EQ(next, 5);  // the deleted record's 4 is not given again
  ASSERT_TRUE(rel.NextSequence(ClaimKey(12) + "AB", seq, &next));
  EXPECT_EQ(next, 1);

  ASSERT_TRUE(rel.Append());
  ASSERT_TRUE(AssignClaimNumber(rel.Required("CLAIM"), 12));
  ASSERT_TRUE(SetText(rel.Required("TYPE"), "AB"));
  ASSERT_TRUE(SetNumber(seq, 1));
  ASSERT_TRUE(rel.Write());
  ASSERT_TRUE(rel.NextSequence(ClaimKey(12) + "AB", seq, &next));
  EXPECT_EQ(next, 2);
  EXPECT_TRUE(rel.Close());
}

TEST_F(ConvertTableTest, MissingFieldsAndTablesAreAnswersNotCrashes) {
  ConvertTable rel(in.call);
  ASSERT_TRUE(rel.Open(folder, "rel"));
  xbase::Field* old_field = rel.Optional("NOSUCH");
  EXPECT_EQ(old_field, nullptr);
  EXPECT_EQ(Text(old_field), "");
  EXPECT_EQ(Number(old_field), 0);
  EXPECT_FALSE(SetText(old_field, "x"));
  EXPECT_TRUE(rel.ok());
  EXPECT_EQ(rel.Required("NOSUCH"), nullptr);
  EXPECT_FALSE(rel.ok());
  EXPECT_EQ(engine->error_code, 0);

  ConvertTable missing(in.call);
  EXPECT_FALSE(missing.Open(folder, "nosuch"));
  ConvertTable bad_tag(in.call);
  EXPECT_FALSE(bad_tag.Open(folder, "rel", "NOTAG"));
}

}  // namespace
}  // namespace tabmend::convert
