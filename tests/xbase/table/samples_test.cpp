// Tables written by other dBASE-family programs read as their READMEs say.
#include <gtest/gtest.h>

#include <string>

#include "platform/os.h"
#include "xbase/table_calls.h"

namespace tabmend::xbase {
namespace {

const std::string kSamples = std::string(TABMEND_SOURCE_DIR) + "/tests/fixtures/interop/dbase-samples/";
const std::string kMdxSamples = std::string(TABMEND_SOURCE_DIR) + "/tests/fixtures/interop/mdx-samples/";

// Strips blanks from both ends: "  a5 " has its first other character at 2 and its last at 3,
// giving length 2. The early return is needed because substr throws when its start is npos, as it
// would be for an all-blank field.
std::string Trimmed(const std::string& s) {
  std::size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

class SamplesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = code4initP(platform::SystemOs());
    // With automatic opening off, a table flagged as having a production index opens without it.
    code4autoOpen(engine_, 0);
    code4accessMode(engine_, 1);
    code4optimizeWrite(engine_, -1);
  }
  void TearDown() override { code4initUndo(engine_); }
  Engine* engine_ = nullptr;
};

struct Person {
  const char* name;
  const char* birthday;
  const char* is_man;
  double money;
  double rate;
  // nullptr means the start of this memo is not checked.
  const char* bio_start;
  // The first bytes of the picture: FF D8 FF begins a JPEG, and 89 followed by PNG begins a PNG
  // file.
  const char* image_start;
};

constexpr Person kPeople[] = {
    {"Groot", "19601101", "F", 12.1235, 1.2, "Groot (/", "\xFF\xD8\xFF"},
    {"Rocket Raccoon", "19760601", "F", 325.32, 1.23, nullptr, "\x89PNG"},
    {"Star-Lord", "19760101", "T", 0, 15.16, nullptr, "\x89PNG"},
};

// Serves both the III and the IV sample, which hold the same people; only the IV one has RATE. It
// leaves the table at the end of file, so callers must go back to the top before reading on.
void CheckPeople(Table* t, bool has_rate) {
  ASSERT_NE(t, nullptr);
  // The names are given in mixed case on purpose of the lookup: "name" and "Is_Man" must find
  // their fields too. The pointers are fetched once and give the values of whichever record is
  // current.
  Field* name = d4field(t, "name");
  Field* birthday = d4field(t, "BIRTHDAY");
  Field* is_man = d4field(t, "Is_Man");
  Field* bio = d4field(t, "BIO");
  Field* money = d4field(t, "MONEY");
  Field* image = d4field(t, "IMAGE");
  Field* rate = d4field(t, "RATE");
  ASSERT_TRUE(name && birthday && is_man && bio && money && image);
  EXPECT_EQ(has_rate, rate != nullptr);
  EXPECT_EQ(f4type(money), 'N');
  EXPECT_EQ(f4len(money), 20);
  EXPECT_EQ(f4decimals(money), 4);
  EXPECT_EQ(f4type(bio), 'M');
  int i = 0;
  for (int rc = d4top(t); rc == r4success; rc = d4skip(t, 1), ++i) {
    // Stops before kPeople is read past its end if the table yields more records than expected.
    ASSERT_LT(i, 3);
    const Person& p = kPeople[i];
    // A character field comes back at its full width, so "Groot" is followed by 15 blanks to make
    // 20.
    EXPECT_EQ(f4str(name), std::string(p.name) + std::string(20 - std::string(p.name).size(), ' '));
    EXPECT_EQ(f4str(birthday), p.birthday);
    EXPECT_EQ(f4str(is_man), p.is_man);
    EXPECT_DOUBLE_EQ(f4double2(money), p.money);
    if (rate != nullptr) {
      EXPECT_DOUBLE_EQ(f4double2(rate), p.rate);
    }
    if (p.bio_start != nullptr) {
      // Searching backwards from position 0 can match only there, so a result of 0 means the memo
      // starts with this text.
      EXPECT_EQ(f4memoStr(bio).rfind(p.bio_start, 0), 0u);
    }
    std::string img = f4memoStr(image);
    EXPECT_EQ(img.rfind(p.image_start, 0), 0u) << "record " << i + 1;
    EXPECT_EQ(d4deleted(t), 0);
  }
  EXPECT_EQ(i, 3);
  // A further skip at the end stays at the end and is not an error.
  EXPECT_EQ(d4skip(t, 1), r4eof);
}

TEST_F(SamplesTest, DbaseThreeWithMemo) {
  Table* t = d4open(engine_, kSamples + "dBaseIII.dbf");
  CheckPeople(t, false);
  ASSERT_EQ(d4top(t), r4success);
  EXPECT_EQ(f4memoStr(d4field(t, "IMAGE")).size(), 27297u);
  // The second image holds 1A 1A after 12157 bytes: a III memo ends there.
  ASSERT_EQ(d4skip(t, 1), r4success);
  EXPECT_EQ(f4memoStr(d4field(t, "IMAGE")).size(), 12157u);
  EXPECT_EQ(d4close(t), 0);
}

TEST_F(SamplesTest, DbaseFourWithMemo) {
  Table* t = d4open(engine_, kSamples + "dBaseIV.dbf");
  CheckPeople(t, true);
  ASSERT_EQ(d4top(t), r4success);
  // The text is the stored field with its padding: six blanks and 1.20 fill a width of 10.
  EXPECT_EQ(f4str(d4field(t, "RATE")), "      1.20");
  EXPECT_EQ(f4memoStr(d4field(t, "BIO")).size(), 1480u);
  ASSERT_EQ(d4skip(t, 1), r4success);
  // A dBASE IV memo records its own length, so the 1A 1A pair that cuts the III copy at 12157
  // bytes is plain data here.
  EXPECT_EQ(f4memoStr(d4field(t, "IMAGE")).size(), 95714u);  // intact in the IV layout
  EXPECT_EQ(d4close(t), 0);
}

TEST_F(SamplesTest, DbaseThreeWithoutMemo) {
  Table* t = d4open(engine_, kSamples + "dBaseIII_nomemo.dbf");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(d4numFields(t), 18);
  ASSERT_EQ(d4top(t), r4success);
  EXPECT_EQ(f4int(d4field(t, "REGN")), 1);
  EXPECT_EQ(Trimmed(f4str(d4field(t, "NUM_SC"))), "10605");
  EXPECT_EQ(Trimmed(f4str(d4field(t, "A_P"))), "1");
  EXPECT_EQ(f4int(d4field(t, "VR")), 223717);
  EXPECT_EQ(f4int(d4field(t, "VITG")), 223717);
  EXPECT_EQ(f4str(d4field(t, "DT")), "20190801");
  EXPECT_EQ(f4int(d4field(t, "PRIZ")), 1);
  // Counts the record the table already stands on, so nine successful skips give 10.
  long n = 1;
  while (d4skip(t, 1) == r4success) ++n;
  EXPECT_EQ(n, 10);
  EXPECT_EQ(d4close(t), 0);
}

TEST_F(SamplesTest, TablesBesideForeignIndexes) {
  // No 0x1A after the last record: all three records are still there.
  Table* t = d4open(engine_, kMdxSamples + "TEST.DBF");
  ASSERT_NE(t, nullptr);
  // Listed in record order, not sorted by value: 10, 20, 15 would come out differently if an index
  // were steering the walk.
  const char* test1[] = {"test1", "test2", "0test3"};
  const long test2[] = {10, 20, 15};
  int i = 0;
  for (int rc = d4top(t); rc == r4success; rc = d4skip(t, 1), ++i) {
    ASSERT_LT(i, 3);
    EXPECT_EQ(Trimmed(f4str(d4field(t, "TEST1"))), test1[i]);
    EXPECT_EQ(f4int(d4field(t, "TEST2")), test2[i]);
  }
  EXPECT_EQ(i, 3);
  EXPECT_EQ(d4close(t), 0);

  t = d4open(engine_, kMdxSamples + "TDBF_DEMO.DBF");
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(d4top(t), r4success);
  EXPECT_EQ(Trimmed(f4str(d4field(t, "ID"))), "a5");
  EXPECT_EQ(Trimmed(f4str(d4field(t, "TITLE"))), "Welcome");
  // Rich text with its backslashes untouched: the memo starts with {\rtf1\ansi\deff0.
  EXPECT_EQ(f4memoStr(d4field(t, "DESCR")).rfind("{\\rtf1\\ansi\\deff0", 0), 0u);
  ASSERT_EQ(d4skip(t, 1), r4success);
  EXPECT_EQ(Trimmed(f4str(d4field(t, "ID"))), "b2");
  EXPECT_EQ(Trimmed(f4str(d4field(t, "TITLE"))), "Simple program *");
  EXPECT_EQ(Trimmed(f4str(d4field(t, "DEMO"))), "simple");
  // Starts at 2 because one skip has already been made; 15 more bring it to 17.
  long n = 2;
  while (d4skip(t, 1) == r4success) ++n;
  EXPECT_EQ(n, 17);
  EXPECT_EQ(d4close(t), 0);
}

}  // namespace
}  // namespace tabmend::xbase
