// Field-to-field assignment between every pair of types.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "table_fixture.h"

namespace tabmend::xbase {
namespace {

class AssignFieldTest : public TableFixture {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
    const std::vector<FieldSpec> fields = {
        {"C10", 'C', 10, 0}, {"C4", 'C', 4, 0},   {"N82", 'N', 8, 2}, {"N50", 'N', 5, 0},
        {"N41", 'N', 4, 1},  {"F103", 'F', 10, 3}, {"D", 'D', 8, 0},   {"L", 'L', 1, 0},
        {"M", 'M', 10, 0},
    };
    source_ = d4create(engine_, Path("source.dbf"), fields);
    target_ = d4create(engine_, Path("target.dbf"), fields);
    ASSERT_TRUE(source_ && target_);
    ASSERT_EQ(d4appendBlank(source_), 0);
    ASSERT_EQ(d4appendBlank(target_), 0);
  }
  Table* source_ = nullptr;
  Table* target_ = nullptr;
};

struct Case {
  const char* from;
  const char* value;  // assigned to the source with f4assign
  const char* to;
  const char* expected;  // f4str of the target (memo: its text)
};

TEST_F(AssignFieldTest, ConvertsAsDocumented) {
  const Case cases[] = {
      // character to character: pad or cut
      {"C10", "abcdefgh", "C4", "abcd"},
      {"C4", "ab", "C10", "ab        "},
      // character to number: parse, format, overflow
      {"C10", " -12.345", "N82", "  -12.35"},
      {"C10", "12abc", "N50", "   12"},
      {"C10", "", "N82", "        "},
      {"C10", "123456", "N50", "*****"},
      {"C10", "abc", "N50", "    0"},
      // number to number: width and decimals of the target
      {"N82", "-2.675", "N41", "-2.7"},
      {"N82", "1234.56", "N50", " 1235"},
      {"N82", "12345.67", "N41", "****"},
      {"N82", "0.05", "N50", "    0"},
      {"N82", "", "N50", "     "},
      {"N50", "99999", "F103", " 99999.000"},
      {"F103", "1.0005", "N82", "    1.00"},
      // number to text: the stored digits, right-aligned
      {"N82", "-12.5", "C10", "    -12.50"},
      {"N82", "1234.5", "C4", "****"},
      {"N50", "", "C10", "          "},
      // date
      {"D", "19601101", "C10", "19601101  "},
      {"D", "19601101", "C4", "1960"},
      {"C10", "20240229", "D", "20240229"},
      {"C10", "2024-02-29", "D", "        "},
      {"D", "19601101", "N82", "********"},
      {"D", "19601101", "F103", "**********"},
      {"N82", "19601101", "D", "        "},  // not a whole number of 8 digits in N(8,2)
      {"N50", "12345", "D", "        "},
      // logical
      {"L", "T", "C4", "T   "},
      {"C10", " yes", "L", "T"},
      {"C10", "n", "L", "F"},
      {"C10", "", "L", " "},
      {"C10", "?x", "L", "?"},
      {"L", "F", "N50", "    0"},
      {"L", "T", "N82", "    1.00"},
      {"N50", "7", "L", "T"},
      {"N50", "0", "L", "F"},
      // memo
      {"M", "long memo text", "C4", "long"},
      {"C10", "memo   ", "M", "memo"},
      {"C10", "", "M", ""},
      {"M", "line\r\nline", "M", "line\r\nline"},
      {"M", " 42.5", "N50", "   43"},
      {"N82", "3.5", "M", "3.50"},
      {"D", "19601101", "M", "19601101"},
  };
  for (const Case& c : cases) {
    Field* from = d4field(source_, c.from);
    Field* to = d4field(target_, c.to);
    ASSERT_TRUE(from && to);
    ASSERT_EQ(f4assign(from, c.value), 0);
    ASSERT_EQ(f4assign(to, "1"), 0);  // something to overwrite
    ASSERT_EQ(f4assignField(to, from), 0);
    EXPECT_EQ(f4str(to), c.expected) << c.from << " \"" << c.value << "\" -> " << c.to;
    // The same from another field of the same record, which is read where
    // it lies while the target is written.
    if (std::string(c.from) == c.to) continue;
    Field* beside = d4field(source_, c.to);
    ASSERT_EQ(f4assign(beside, "1"), 0);
    ASSERT_EQ(f4assignField(beside, from), 0);
    EXPECT_EQ(f4str(beside), c.expected) << c.from << " \"" << c.value << "\" -> " << c.to << " in one record";
  }
  EXPECT_EQ(f4assignField(nullptr, d4field(source_, "C4")), e4param);
}

TEST_F(AssignFieldTest, CopiesRecordsAcrossAStructureChange) {
  // Source values round-trip through a table whose fields are wider.
  Table* wide = d4create(engine_, Path("wide.dbf"),
                         {{"C4", 'C', 12, 0}, {"N50", 'N', 12, 3}, {"M", 'M', 10, 0}, {"EXTRA", 'C', 3, 0}});
  ASSERT_NE(wide, nullptr);
  ASSERT_EQ(f4assign(d4field(source_, "C4"), "wxyz"), 0);
  ASSERT_EQ(f4assign(d4field(source_, "N50"), "-417"), 0);
  ASSERT_EQ(f4memoAssign(d4field(source_, "M"), std::string(2000, 'm')), 0);
  ASSERT_EQ(d4appendBlank(wide), 0);
  for (int j = 1; j <= d4numFields(source_); ++j) {
    Field* s = d4fieldJ(source_, j);
    Field* t = d4field(wide, f4name(s));
    if (t == nullptr) {
      code4errorCode(engine_, 0);
      continue;
    }
    if (f4type(s) == 'M') {
      ASSERT_EQ(f4memoAssign(t, f4memoStr(s)), 0);
    } else {
      ASSERT_EQ(f4assignField(t, s), 0);
    }
  }
  ASSERT_EQ(d4writeLow(wide, d4recNoLow(wide), 0, 1), 0);
  EXPECT_EQ(f4str(d4field(wide, "C4")), "wxyz        ");
  EXPECT_EQ(f4str(d4field(wide, "N50")), "    -417.000");
  EXPECT_EQ(f4memoStr(d4field(wide, "M")), std::string(2000, 'm'));
  EXPECT_EQ(f4str(d4field(wide, "EXTRA")), "   ");
  EXPECT_EQ(d4close(wide), 0);
}

// Number bytes other programs write: the sign apart from the digits, NUL
// padding, control characters. Each is read, and carried into every type,
// by the value the field calls give for it.
TEST_F(AssignFieldTest, OddStoredNumbersCarryTheirValue) {
  using namespace std::string_literals;
  const struct {
    std::string stored;  // the N(8,2) source's bytes
    double value;        // f4double2 of the source
    const char* n41;
    const char* c10;
    const char* memo;
    const char* logical;
  } cases[] = {
      {"-   5.00"s, -5, "-5.0", "     -5.00", "-5.00", "T"},
      {"\0\0\0\0" "5.00"s, 5, " 5.0", "      5.00", "5.00", "T"},
      {std::string(8, '\0'), 0, "    ", "          ", "", " "},
      {std::string(8, '\x01'), 0, "    ", "          ", "", " "},
      {"********"s, 0, "****", "  ********", "********", "F"},
  };
  Field* source = d4field(source_, "N82");
  for (const auto& c : cases) {
    ASSERT_EQ(source->table().AssignBytes(*source, c.stored), 0);
    EXPECT_EQ(f4double2(source), c.value) << c.stored;
    EXPECT_EQ(f4int(source), static_cast<long>(c.value)) << c.stored;
    for (const auto& [to, expected] : {std::pair{"N41", c.n41}, {"C10", c.c10}, {"M", c.memo}, {"L", c.logical}}) {
      Field* target = d4field(target_, to);
      ASSERT_EQ(f4assignField(target, source), 0) << to;
      EXPECT_EQ(f4type(target) == 'M' ? f4memoStr(target) : f4str(target), expected) << to << " of " << c.stored;
    }
  }
}

// A field of the same type, width and decimals takes the source's bytes as
// they are only where they are what the conversion would store; any other
// bytes (other programs' padding, a sign apart from its digits, a negative
// zero, too few decimals) are converted as into a field of another type
// that stores numbers the same way: N into F, and a one-letter text into L.
TEST_F(AssignFieldTest, SameFieldStoresWhatTheConversionStores) {
  using namespace std::string_literals;
  Table* from = d4create(engine_, Path("from.dbf"),
                         {{"N82", 'N', 8, 2}, {"N50", 'N', 5, 0}, {"N204", 'N', 20, 4}, {"C1", 'C', 1, 0}});
  Table* to = d4create(engine_, Path("to.dbf"),
                       {{"N82", 'N', 8, 2}, {"F82", 'F', 8, 2}, {"N50", 'N', 5, 0}, {"F50", 'F', 5, 0},
                        {"N204", 'N', 20, 4}, {"F204", 'F', 20, 4}, {"L", 'L', 1, 0}});
  ASSERT_TRUE(from && to);
  ASSERT_EQ(d4appendBlank(from), 0);
  ASSERT_EQ(d4appendBlank(to), 0);
  const auto check = [&](const char* field, const std::string& stored) {
    Field* source = d4field(from, field);
    ASSERT_EQ(source->table().AssignBytes(*source, stored), 0);
    Field* same = d4field(to, field);
    Field* other = d4field(to, ("F" + std::string(field + 1)).c_str());
    ASSERT_EQ(f4assign(same, "1"), 0);
    ASSERT_EQ(f4assignField(same, source), 0);
    ASSERT_EQ(f4assignField(other, source), 0);
    EXPECT_EQ(f4str(same), f4str(other)) << field << " \"" << stored << "\"";
  };
  const char* const n82[] = {"   12.50", "  -12.50", "    0.05", "   -0.05", "    0.00", "   -0.00", "        ",
                             "********", "  ***   ", "0012.50 ", "   12.5 ", "  12.500", "-  12.50", " 12.50  ",
                             "   12,50", "     .50", "   12.  ", "+  12.50", "   1e+02", "99999.99", "-9999.99"};
  for (const char* stored : n82) check("N82", stored);
  for (const std::string& stored : {"\0\0\0" "12.50"s, "  \t12.50"s, "   12\0" "50"s}) check("N82", stored);
  for (const char* stored : {"   42", "  -42", "    0", "   -0", "  042", "  4.2", "   4.", "*****", "-   7"}) {
    check("N50", stored);
  }
  for (const char* stored : {"345678901234567.1234", "-34567890123456.7890", "-234567890123456.789", "              0.0000"}) {
    check("N204", stored);
  }
  // Random bytes of the characters numbers are made of.
  std::mt19937 random(7);
  const std::string alphabet = "  0123456789-.*+\0"s;
  for (int i = 0; i < 3000; ++i) {
    for (const auto& [field, width] : {std::pair{"N82", 8}, {"N50", 5}, {"N204", 20}}) {
      std::string stored(width, ' ');
      const int start = static_cast<int>(random() % width);
      for (int k = start; k < width; ++k) stored[k] = alphabet[random() % alphabet.size()];
      check(field, stored);
    }
  }
  // Logical into logical, against a one-letter text into logical.
  for (const std::string& letter : {"T"s, "F"s, "?"s, " "s, "t"s, "y"s, "N"s, "x"s, "\0"s}) {
    Field* text = d4field(from, "C1");
    ASSERT_EQ(text->table().AssignBytes(*text, letter), 0);
    Field* target = d4field(to, "L");
    ASSERT_EQ(f4assignField(target, text), 0);
    const std::string expected = f4str(target);
    Table* logical = d4create(engine_, Path("logical.dbf"), {{"L", 'L', 1, 0}});
    ASSERT_NE(logical, nullptr);
    ASSERT_EQ(d4appendBlank(logical), 0);
    Field* source = d4field(logical, "L");
    ASSERT_EQ(source->table().AssignBytes(*source, letter), 0);
    ASSERT_EQ(f4assign(target, "?"), 0);
    ASSERT_EQ(f4assignField(target, source), 0);
    EXPECT_EQ(f4str(target), expected) << "\"" << letter << "\"";
    ASSERT_EQ(d4close(logical), 0);
  }
}

}  // namespace
}  // namespace tabmend::xbase
