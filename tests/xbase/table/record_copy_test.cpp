// A record carried into another table by a plan made once for the pair of
// tables, against the same record carried by the field calls one by one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table_fixture.h"
#include "xbase/record_copy.h"

namespace tabmend::xbase {
namespace {

// Source values as stored bytes (numbers and logicals as other programs
// leave them, not only as this engine writes them), and memo texts.
struct Row {
  std::vector<std::pair<const char*, std::string>> bytes;
  std::string memo;
};

class RecordCopyTest : public TableFixture {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
    source_ = d4create(engine_, Path("source.dbf"),
                       {{"C10", 'C', 10}, {"C4", 'C', 4}, {"N82", 'N', 8, 2}, {"N50", 'N', 5}, {"D", 'D'}, {"L", 'L'},
                        {"M", 'M'}, {"GONE", 'C', 3}, {"F103", 'F', 10, 3}});
    ASSERT_NE(source_, nullptr);
    const std::vector<Row> rows = {
        {{{"C10", "plain text"}, {"C4", "abcd"}, {"N82", "   12.50"}, {"N50", "   42"}, {"D", "19991231"}, {"L", "T"}}, "a memo"},
        {{{"C10", "  12.3456 "}, {"C4", "  x"}, {"N82", "  12.5  "}, {"N50", "00042"}, {"L", "y"}, {"F103", "   -0.000"}},
         std::string(600, 'x')},
        {{{"C10", "19700101"}, {"N82", "********"}, {"N50", "- 5"}, {"D", "        "}, {"L", "?"}}, "T"},
        {{{"C10", ""}, {"N82", "     abc"}, {"N50", "  -0"}, {"L", " "}, {"F103", "  1.2345  "}}, ""},
        {{{"C10", "F"}, {"N82", "   -0.00"}, {"N50", "12345"}, {"D", "2001"}, {"L", "x"}}, "  20010203 later  "},
    };
    for (const Row& row : rows) {
      ASSERT_EQ(d4appendBlank(source_), 0);
      for (const auto& [name, bytes] : row.bytes) ASSERT_EQ(source_->AssignBytes(*F(source_, name), bytes), 0);
      if (!row.memo.empty()) {
        ASSERT_EQ(f4memoAssign(F(source_, "M"), row.memo), 0);
      }
      ASSERT_EQ(d4writeLow(source_, d4recNoLow(source_), 0, 1), 0);
    }
  }

  // The source's records carried into two new tables of `fields`: one by
  // RecordCopy, one by the calls; both by name.
  void CopyBothWays(const std::vector<FieldSpec>& fields, const std::string& name) {
    Table* planned = d4create(engine_, Path(name + "_p.dbf"), fields);
    Table* by_calls = d4create(engine_, Path(name + "_c.dbf"), fields);
    ASSERT_TRUE(planned && by_calls);
    RecordCopy copy(planned, source_);
    std::vector<std::pair<Field*, Field*>> pairs;  // target of by_calls, source
    for (int j = 1; j <= d4numFields(source_); ++j) {
      Field* s = d4fieldJ(source_, j);
      if (Field* t = planned->FindField(f4name(s))) {
        copy.Add(t, s);
        pairs.emplace_back(by_calls->FindField(f4name(s)), s);
      }
    }
    for (int r = d4top(source_); r == 0; r = d4skip(source_, 1)) {
      ASSERT_EQ(copy.AppendCurrent(), 0) << name;
      ASSERT_EQ(d4appendBlank(by_calls), 0);
      for (const auto& [t, s] : pairs) {
        if (f4type(s) == 'M') {
          ASSERT_EQ(f4memoAssign(t, std::string(f4memoStr(s))), 0);
        } else {
          f4assignField(t, s);
        }
      }
      ASSERT_EQ(d4writeLow(by_calls, d4recNoLow(by_calls), 0, 1), 0);
    }
    ASSERT_EQ(d4recCount(planned), d4recCount(source_));
    for (long r = 1; r <= d4recCount(source_); ++r) {
      ASSERT_EQ(d4go(planned, r), 0);
      ASSERT_EQ(d4go(by_calls, r), 0);
      EXPECT_EQ(planned->Record(), by_calls->Record()) << name << " record " << r;
      for (int j = 1; j <= d4numFields(planned); ++j) {
        if (f4type(d4fieldJ(planned, j)) != 'M') continue;
        EXPECT_EQ(f4memoStr(d4fieldJ(planned, j)), f4memoStr(d4fieldJ(by_calls, j))) << name << " record " << r;
      }
    }
    EXPECT_EQ(d4close(planned), 0);
    EXPECT_EQ(d4close(by_calls), 0);
  }

  Table* source_ = nullptr;
};

TEST_F(RecordCopyTest, GivesTheRecordsOfTheFieldCalls) {
  const struct {
    const char* name;
    std::vector<FieldSpec> fields;
  } targets[] = {
      // Every field as it was and in its place: neighbours move as one run.
      {"same", {{"C10", 'C', 10}, {"C4", 'C', 4}, {"N82", 'N', 8, 2}, {"N50", 'N', 5}, {"D", 'D'}, {"L", 'L'}, {"M", 'M'},
                {"F103", 'F', 10, 3}}},
      // The same fields reordered, with one added between two that were
      // neighbours.
      {"reordered", {{"L", 'L'}, {"D", 'D'}, {"C10", 'C', 10}, {"NEW", 'C', 2}, {"C4", 'C', 4}, {"F103", 'F', 10, 3},
                     {"N50", 'N', 5}, {"M", 'M'}, {"N82", 'N', 8, 2}}},
      // Other widths, decimals and types: every value converted.
      {"changed", {{"C10", 'N', 12, 2}, {"N82", 'C', 6}, {"N50", 'N', 5, 1}, {"D", 'C', 8}, {"L", 'N', 1},
                   {"M", 'C', 12}, {"F103", 'N', 10, 3}}},
      // A memo source into each other type, and text into a memo.
      {"memo_number", {{"M", 'N', 8, 2}, {"C10", 'M'}}},
      {"memo_logical", {{"M", 'L'}, {"N82", 'M'}}},
      {"memo_date", {{"M", 'D'}, {"D", 'M'}}},
  };
  for (const auto& t : targets) CopyBothWays(t.fields, t.name);
}

// A memo the source cannot read fails the record whatever the target field
// is, rather than arriving as an empty text.
TEST_F(RecordCopyTest, UnreadableSourceMemoFails) {
  ASSERT_EQ(d4go(source_, 1), 0);
  ASSERT_EQ(source_->AssignBytes(*F(source_, "M"), "    999999"), 0);
  for (char type : {'M', 'C'}) {
    Table* target = d4create(engine_, Path(std::string("bad_") + type + ".dbf"), {{"M", type, 10}});
    ASSERT_NE(target, nullptr);
    RecordCopy copy(target, source_);
    copy.Add(F(target, "M"), F(source_, "M"));
    EXPECT_EQ(copy.AppendCurrent(), e4memo) << type;
    code4errorCode(engine_, 0);
    EXPECT_EQ(d4recCount(target), 0) << type;
    EXPECT_EQ(d4close(target), 0);
  }
}

}  // namespace
}  // namespace tabmend::xbase
