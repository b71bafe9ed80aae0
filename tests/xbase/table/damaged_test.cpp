// Damaged and hostile table files: a clear error, never a crash.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/bytes.h"
#include "table_fixture.h"

namespace tabmend::xbase {
namespace {

class DamagedTest : public TableFixture {
 protected:
  // A valid table of two C5 records, "aaaaa" and "bbbbb".
  std::string Good() {
    Table* t = d4create(engine_, Path("good.dbf"), {{"A", 'C', 5, 0}, {"N", 'N', 3, 0}});
    for (const char* v : {"aaaaa", "bbbbb"}) {
      d4appendBlank(t);
      f4assign(d4field(t, "A"), v);
    }
    d4close(t);
    return dir_.ReadFile("good.dbf");
  }
  void Put16(std::string* b, std::size_t at, unsigned v) {
    platform::Put16(b, at, static_cast<std::uint16_t>(v));
  }
  void Put32(std::string* b, std::size_t at, std::uint32_t v) { platform::Put32(b, at, v); }
  // Record count seen after writing `bytes`, or -1 when the open fails.
  long CountAfterOpen(const std::string& bytes, int* code) {
    dir_.WriteFile("t.dbf", bytes);
    Table* t = d4open(engine_, Path("t.dbf"));
    *code = code4errorCode(engine_, 0);
    if (t == nullptr) return -1;
    long n = 0;
    for (int rc = d4top(t); rc == r4success; rc = d4skip(t, 1)) ++n;
    EXPECT_EQ(n, d4recCount(t));
    d4close(t);
    return n;
  }
};

TEST_F(DamagedTest, BrokenHeadersFailTheOpen) {
  const std::string good = Good();
  const std::size_t H = 32 + 2 * 32 + 1;
  struct Damage {
    const char* what;
    std::function<void(std::string*)> apply;
    int code;
  } damages[] = {
      {"empty file", [](std::string* b) { b->clear(); }, e4data},
      {"cut inside the header", [](std::string* b) { b->resize(20); }, e4data},
      {"cut inside the descriptors", [](std::string* b) { b->resize(50); }, e4data},
      {"FoxPro version byte", [](std::string* b) { (*b)[0] = 0x30; }, e4data},
      {"dBASE 7 version byte", [](std::string* b) { (*b)[0] = 0x04; }, e4data},
      {"encrypted", [](std::string* b) { (*b)[15] = 1; }, e4data},
      {"header length 10", [&](std::string* b) { Put16(b, 8, 10); }, e4data},
      {"header length past the file", [&](std::string* b) { Put16(b, 8, 60000); }, e4data},
      {"record length 0", [&](std::string* b) { Put16(b, 10, 0); }, e4data},
      {"record length 5000", [&](std::string* b) { Put16(b, 10, 5000); }, e4data},
      {"fields longer than the record", [&](std::string* b) { Put16(b, 10, 6); }, e4data},
      {"no fields", [](std::string* b) { (*b)[32] = 0x0D; }, e4data},
      {"field of length 0", [](std::string* b) { (*b)[32 + 16] = 0; }, e4data},
      {"field without a name", [](std::string* b) { (*b)[32] = ' '; (*b)[33] = 0; }, e4data},
      {"unknown field type", [](std::string* b) { (*b)[32 + 11] = 'B'; }, e4fieldType},
  };
  for (const Damage& d : damages) {
    std::string bytes = good;
    d.apply(&bytes);
    int code = 0;
    EXPECT_EQ(CountAfterOpen(bytes, &code), -1) << d.what;
    EXPECT_EQ(code, d.code) << d.what;
  }
  dir_.WriteFile("t.dbf", "");
  EXPECT_EQ(d4open(engine_, Path("t.dbf")), nullptr);
  EXPECT_NE(error4text(engine_, engine_->error_code).find("t.dbf"), std::string::npos);
  code4errorCode(engine_, 0);
  ASSERT_EQ(good.size(), H + 2 * 9 + 1);
}

TEST_F(DamagedTest, RecordCountDisagreeingWithTheFileSize) {
  const std::string good = Good();
  const std::size_t H = 32 + 2 * 32 + 1, R = 9;
  int code = 0;
  std::string bytes = good;
  Put32(&bytes, 4, 0xFFFFFFFFu);  // far more than the file holds: the whole records that are there
  EXPECT_EQ(CountAfterOpen(bytes, &code), 2);
  EXPECT_EQ(code, 0);
  bytes = good;
  Put32(&bytes, 4, 5);
  bytes.resize(H + R + 4);  // one whole record and a piece of the next
  EXPECT_EQ(CountAfterOpen(bytes, &code), 1);
  bytes = good;
  Put32(&bytes, 4, 1);  // fewer than the file holds: the header wins
  EXPECT_EQ(CountAfterOpen(bytes, &code), 1);
  bytes = good;
  bytes.pop_back();  // no end-of-file byte
  EXPECT_EQ(CountAfterOpen(bytes, &code), 2);

  // Appending to a short file corrects the header and writes the 0x1A.
  bytes = good;
  Put32(&bytes, 4, 7);
  dir_.WriteFile("t.dbf", bytes);
  Table* t = d4open(engine_, Path("t.dbf"));
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(d4appendBlank(t), 0);
  ASSERT_EQ(f4assign(d4field(t, "A"), "ccccc"), 0);
  ASSERT_EQ(d4close(t), 0);
  const std::string after = dir_.ReadFile("t.dbf");
  EXPECT_EQ(after.size(), H + 3 * R + 1);
  EXPECT_EQ(after[4], 3);
  EXPECT_EQ(after.substr(H + 2 * R + 1, 5), "ccccc");
  EXPECT_EQ(after.back(), 0x1A);
}

TEST_F(DamagedTest, TolerantWhereRealFilesDiffer) {
  const std::string good = Good();
  int code = 0;
  std::string bytes = good;
  // Descriptors ended by 0x00 instead of 0x0D, and garbage in reserved bytes.
  bytes[32 + 64] = 0;
  for (std::size_t i = 16; i < 28; ++i) bytes[i] = '\x5A';
  for (std::size_t i = 12; i < 16; ++i) bytes[32 + i] = '\x77';
  bytes[32 + 17] = 3;  // decimals on a C field
  EXPECT_EQ(CountAfterOpen(bytes, &code), 2);
  // A name filling all 11 bytes, in lower case.
  bytes = good;
  bytes.replace(32, 11, "abcdefghijk");
  dir_.WriteFile("t.dbf", bytes);
  Table* t = d4open(engine_, Path("t.dbf"));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(f4name(d4fieldJ(t, 1)), "ABCDEFGHIJK");
  EXPECT_EQ(f4decimals(d4fieldJ(t, 1)), 0);
  ASSERT_EQ(d4top(t), 0);
  EXPECT_EQ(f4str(d4fieldJ(t, 1)), "aaaaa");
  d4close(t);
}

TEST_F(DamagedTest, BrokenMemoFilesFailTheOpen) {
  Table* t = CreateEveryType();
  d4close(t);
  const std::string dbt = dir_.ReadFile("every.dbt");
  std::string bad = dbt.substr(0, 10);
  dir_.WriteFile("every.dbt", bad);
  EXPECT_EQ(d4open(engine_, Path("every.dbf")), nullptr);
  EXPECT_EQ(code4errorCode(engine_, 0), e4memo);
  bad = dbt;
  bad[20] = 16;
  bad[21] = 0;
  dir_.WriteFile("every.dbt", bad);
  EXPECT_EQ(d4open(engine_, Path("every.dbf")), nullptr);
  EXPECT_EQ(code4errorCode(engine_, 0), e4memo);
}

}  // namespace
}  // namespace tabmend::xbase
