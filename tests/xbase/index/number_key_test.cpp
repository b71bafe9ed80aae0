// Keys of numeric fields: the key a tag builds for a record, through the
// key plan and through the general evaluation, is the key of the value the
// field calls read, whatever the field's bytes hold; and a record is found
// with the key built from that value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xbase/index/key_encoding.h"
#include "xbase/index/key_expression.h"
#include "xbase/index/key_plan.h"
#include "xbase/index_calls.h"
#include "xbase/table/field_values.h"
#include "xbase/table/table_fixture.h"
#include "xbase/table_calls.h"
#include "xbase/values/number_bytes.h"

namespace tabmend::xbase {
namespace {

std::string Error(Engine* engine) { return error4text(engine, engine->error_code); }

// A tag over one numeric field: STR(field, width, decimals), or the field
// itself (a numeric key) when width is 0.
struct OneFieldTag {
  const char* name;
  const char* expression;
  const char* field;
  int width;
  int decimals;
};

const OneFieldTag kOneFieldTags[] = {
    {"AMT_STR", "STR(AMT,10,2)", "AMT", 10, 2},     {"AMT", "AMT", "AMT", 0, 0},
    {"AMT_NARROW", "STR(AMT,6,3)", "AMT", 6, 3},    {"AMT_PLAIN", "STR(AMT)", "AMT", 10, 0},
    {"QTY", "QTY", "QTY", 0, 0},                    {"QTY_STR", "STR(QTY,5)", "QTY", 5, 0},
    {"BIG", "BIG", "BIG", 0, 0},                    {"BIG_STR", "STR(BIG,20,4)", "BIG", 20, 4},
    {"BIG_FINE", "STR(BIG,30,25)", "BIG", 30, 25},  {"RATE", "RATE", "RATE", 0, 0},
    {"RATE_STR", "STR(RATE,12,3)", "RATE", 12, 3},  {"WIDE", "WIDE", "WIDE", 0, 0},
    {"WIDE_STR", "STR(WIDE,20)", "WIDE", 20, 0},
};

class NumberKeys : public TableFixture {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
    table_ = d4create(engine_, Path("numbers.dbf"),
                      {{"AMT", 'N', 10, 2}, {"QTY", 'N', 5, 0}, {"BIG", 'N', 20, 4}, {"RATE", 'F', 8, 3},
                       {"WIDE", 'N', 20, 0}});
    ASSERT_NE(table_, nullptr) << Error(engine_);
  }

  // Writes `bytes` into the field as they are, whatever they hold.
  void Put(const char* field, const std::string& bytes) {
    Field* f = F(table_, field);
    ASSERT_EQ(f->table().AssignBytes(*f, bytes), 0);
  }

  Table* table_ = nullptr;
};

// The tag's key (key plan), the general evaluation's key, and the key of
// the field's value as the field calls read it all agree, for field bytes
// of every odd kind.
TEST_F(NumberKeys, EveryKeyPathGivesTheKeyOfTheFieldValue) {
  std::vector<TagDefinition> tags;
  for (const OneFieldTag& t : kOneFieldTags) tags.push_back({t.name, t.expression, "", false, false});
  tags.push_back({"COMBO", "STR(QTY,5)+STR(AMT,9,1)", "", false, false});
  Index* index = i4create(table_, "", tags);
  ASSERT_NE(index, nullptr) << Error(engine_);
  ASSERT_EQ(d4appendBlank(table_), 0);

  struct Compiled {
    Tag* tag;
    std::unique_ptr<KeyExpression> expression;
  };
  std::vector<Compiled> compiled;
  for (const TagDefinition& d : tags) {
    std::string error;
    compiled.push_back({d4tag(table_, d.name), KeyExpression::Compile(d.expression, table_->Fields(), &error)});
    ASSERT_TRUE(compiled.back().tag != nullptr && compiled.back().expression != nullptr) << d.name << error;
  }

  testing::NumberBytes generator(2026);
  for (const char* field : {"AMT", "QTY", "BIG", "RATE", "WIDE"}) {
    Field* f = F(table_, field);
    for (const std::string& bytes : generator.Make(f->desc().length, 1500)) {
      Put(field, bytes);
      const std::string& record = table_->Record();
      const DecimalNumber value = FieldNumber(*f);
      // The double f4double2 answers carries every digit of up to 15.
      const bool exact_double = value.digits.size() <= 15;
      const DecimalNumber from_double = DecimalFromDouble(f4double2(f));
      for (std::size_t i = 0; i < compiled.size(); ++i) {
        const std::string where = std::string(tags[i].name) + " of \"" + bytes + "\"";
        const Tag* tag = compiled[i].tag;
        const KeyExpression& expression = *compiled[i].expression;
        std::string fast, direct, general;
        ASSERT_TRUE(tag->KeyOf(record, 1, &fast)) << where;
        ASSERT_TRUE(expression.BuildDirect(record, tag->type() == KeyType::kNumber, &direct)) << where;
        direct.resize(fast.size(), tag->type() == KeyType::kNumber ? '\0' : ' ');
        ASSERT_TRUE(MakeKey(expression.Evaluate(record, 1), tag->type(), tag->key_length(),
                            expression.numeric_precision(), &general))
            << where;
        EXPECT_EQ(fast, general) << where;
        EXPECT_EQ(direct, general) << where;

        if (i >= std::size(kOneFieldTags) || std::string(kOneFieldTags[i].field) != field) continue;
        const OneFieldTag& t = kOneFieldTags[i];
        auto key_of = [&](const DecimalNumber& n) {
          return t.width == 0 ? EncodeNumberKey(n, expression.numeric_precision())
                              : FormatFitting(n, t.width, t.decimals);
        };
        EXPECT_EQ(fast, key_of(value)) << where;
        if (exact_double) {
          EXPECT_EQ(fast, key_of(from_double)) << where;
        }
      }
    }
  }
  EXPECT_EQ(i4close(index), 0);
}

// The key plan's number steps against the general formatter and key
// encoding, over widths and decimals the plan's small form does not cover.
TEST(NumberKeyPlan, StepsAgreeWithTheGeneralForms) {
  testing::NumberBytes generator(7);
  for (int width : {1, 10, 20, 40}) {
    for (const std::string& bytes : generator.Make(width, 1000)) {
      DecimalNumber value;
      ParseDecimal(bytes, &value);
      for (int precision : {1, 10, 20}) {
        char key[12];
        NumberKeyOfBytes(bytes, precision, key);
        EXPECT_EQ(std::string(key, sizeof key), EncodeNumberKey(value, precision)) << bytes;
      }
      for (const auto& [str_width, decimals] : {std::pair{1, 0}, {5, 2}, {10, 2}, {20, 18}, {40, 30}, {255, 0}}) {
        std::string str;
        AppendStrOfNumber(bytes, str_width, decimals, &str);
        EXPECT_EQ(str, FormatFitting(value, str_width, decimals)) << bytes << " " << str_width << "," << decimals;
      }
    }
  }
}

// Amounts other programs wrote with the sign apart from the digits and
// with NUL padding are keyed by the value the field calls read, so a seek
// with the key built from that value finds them, before and after reindex.
TEST_F(NumberKeys, OddAmountsAreFoundByTheirValue) {
  using namespace std::string_literals;
  Table* t = d4create(engine_, Path("amounts.dbf"), {{"AMT", 'N', 10, 2}});
  ASSERT_NE(t, nullptr) << Error(engine_);
  Index* index = i4create(t, "", {{"AMT_STR", "STR(AMT,10,2)", "", false, false}, {"AMT", "AMT", "", false, false}});
  ASSERT_NE(index, nullptr) << Error(engine_);
  const std::string stored[] = {"     -5.00"s, "-    5.00"s, "\0\0\0\0\0\0" "5.00"s};
  for (const std::string& bytes : stored) {
    ASSERT_EQ(d4appendBlank(t), 0);
    Field* amt = F(t, "AMT");
    ASSERT_EQ(amt->table().AssignBytes(*amt, bytes), 0);
  }
  ASSERT_EQ(d4writeLow(t, d4recNoLow(t), 0, 1), 0);

  const double expected[] = {-5, -5, 5};
  for (long r = 1; r <= 3; ++r) {
    ASSERT_EQ(d4go(t, r), 0);
    EXPECT_EQ(f4double2(F(t, "AMT")), expected[r - 1]) << r;
  }
  auto found = [&](const char* tag, const std::string& key) {
    EXPECT_EQ(d4tagSelectP(t, d4tag(t, tag)), 0);
    std::vector<long> recnos;
    for (int rc = d4seek(t, key); rc == 0; rc = d4seekNext(t, key)) recnos.push_back(d4recNoLow(t));
    return recnos;
  };
  for (bool reindexed : {false, true}) {
    if (reindexed) {
      ASSERT_EQ(d4reindex(t), 0) << Error(engine_);
    }
    for (double v : {-5.0, 5.0}) {
      const DecimalNumber n = DecimalFromDouble(v);
      const std::vector<long> records = v < 0 ? std::vector<long>{1, 2} : std::vector<long>{3};
      EXPECT_EQ(found("AMT_STR", FormatFitting(n, 10, 2)), records) << v << (reindexed ? " reindexed" : "");
      EXPECT_EQ(found("AMT", FormatDecimal(n, 20, 2)), records) << v << (reindexed ? " reindexed" : "");
    }
  }
  EXPECT_EQ(i4close(index), 0);
  EXPECT_EQ(d4close(t), 0);
}

}  // namespace
}  // namespace tabmend::xbase
