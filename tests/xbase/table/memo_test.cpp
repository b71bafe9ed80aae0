// Memo texts in the dBASE IV layout, and the rule that keeps other records'
// memos safe when a text is replaced.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/bytes.h"
#include "table_fixture.h"

namespace tabmend::xbase {
namespace {

using MemoTest = TableFixture;

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Text(std::size_t n, char seed) {
  std::string s(n, ' ');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i % 23);
  return s;
}

TEST_F(MemoTest, TextsOfEveryLengthReadBack) {
  const std::size_t lengths[] = {0, 1, 503, 504, 505, 511, 512, 513, 100000};
  Table* t = CreateEveryType();
  for (std::size_t n : lengths) {
    ASSERT_EQ(d4appendBlank(t), 0);
    ASSERT_EQ(f4memoAssign(F(t, "NOTES"), Text(n, 'A')), 0);
  }
  // Binary bytes, 1A 1A included, survive the IV layout.
  ASSERT_EQ(d4appendBlank(t), 0);
  const std::string binary("\x00\x1A\x1A\xFF\xFF\x08\x00\r\n", 9);
  ASSERT_EQ(f4memoAssign(F(t, "NOTES"), binary), 0);
  ASSERT_EQ(d4close(t), 0);

  t = d4open(engine_, Path("every.dbf"));
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(d4top(t), 0);
  for (std::size_t n : lengths) {
    EXPECT_EQ(f4memoStr(F(t, "NOTES")), Text(n, 'A')) << n;
    EXPECT_EQ(f4str(F(t, "NOTES")), Text(n, 'A')) << n;
    if (n == 0) {
      EXPECT_EQ(t->FieldBytes(*F(t, "NOTES")), std::string(10, ' '));  // no block for no text
    }
    ASSERT_EQ(d4skip(t, 1), 0);
  }
  EXPECT_EQ(f4memoStr(F(t, "NOTES")), binary);
  EXPECT_EQ(d4close(t), 0);
  // Whole blocks: header, 1 + 1 + 1 + 2 + 2 + 2 + 2 + 196 blocks, binary 1.
  EXPECT_EQ(dir_.ReadFile("every.dbt").size(), 512u * (1 + 1 + 1 + 1 + 2 + 2 + 2 + 2 + 196 + 1));
}

TEST_F(MemoTest, ReplacingTextNeverTouchesAnotherRecordsMemo) {
  Table* t = CreateEveryType();
  for (char c : {'a', 'b', 'c'}) {
    ASSERT_EQ(d4appendBlank(t), 0);
    ASSERT_EQ(f4memoAssign(F(t, "NOTES"), Text(600, c)), 0);  // two blocks each
  }
  ASSERT_EQ(d4go(t, 2), 0);
  const std::string block_before = f4str(d4fieldJ(t, 7)) == Text(600, 'b') ? std::string(t->FieldBytes(*F(t, "NOTES"))) : "";
  ASSERT_FALSE(block_before.empty());
  // Shorter: fits in the record's own blocks and stays there.
  ASSERT_EQ(f4memoAssign(F(t, "NOTES"), Text(700, 'B')), 0);
  EXPECT_EQ(t->FieldBytes(*F(t, "NOTES")), block_before);
  // Longer: new blocks at the end of the file.
  ASSERT_EQ(f4memoAssign(F(t, "NOTES"), Text(5000, 'X')), 0);
  EXPECT_NE(t->FieldBytes(*F(t, "NOTES")), block_before);
  ASSERT_EQ(d4close(t), 0);

  t = d4open(engine_, Path("every.dbf"));
  ASSERT_EQ(d4top(t), 0);
  EXPECT_EQ(f4memoStr(F(t, "NOTES")), Text(600, 'a'));
  ASSERT_EQ(d4skip(t, 1), 0);
  EXPECT_EQ(f4memoStr(F(t, "NOTES")), Text(5000, 'X'));
  ASSERT_EQ(d4skip(t, 1), 0);
  EXPECT_EQ(f4memoStr(F(t, "NOTES")), Text(600, 'c'));
  // Emptying a memo blanks the field.
  ASSERT_EQ(f4memoAssign(F(t, "NOTES"), ""), 0);
  EXPECT_EQ(t->FieldBytes(*F(t, "NOTES")), std::string(10, ' '));
  EXPECT_EQ(d4close(t), 0);
  const std::string dbt = dir_.ReadFile("every.dbt");
  const std::uint32_t next = platform::Get16(dbt, 0);
  EXPECT_EQ(next * 512u, dbt.size());  // the header's next free block follows the appends
}

TEST_F(MemoTest, DamagedMemosFailTheReadNotTheProgram) {
  Table* t = CreateEveryType();
  ASSERT_EQ(d4appendBlank(t), 0);
  ASSERT_EQ(f4memoAssign(F(t, "NOTES"), "hello"), 0);
  ASSERT_EQ(d4appendBlank(t), 0);
  ASSERT_EQ(d4close(t), 0);
  std::string dbt = dir_.ReadFile("every.dbt");
  std::string dbf = dir_.ReadFile("every.dbf");
  const std::size_t H = 32 + 7 * 32 + 1, R = 63, memo_at = 1 + 20 + 10 + 5 + 8 + 8 + 1;
  // Record 1: a length far beyond the file; record 2: a block past the end.
  dbt[512 + 4] = '\xFF';
  dbt[512 + 5] = '\xFF';
  dbt[512 + 6] = '\xFF';
  dir_.WriteFile("every.dbt", dbt);
  dbf.replace(H + R + memo_at, 10, "     99999");
  dir_.WriteFile("every.dbf", dbf);

  t = d4open(engine_, Path("every.dbf"));
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(d4top(t), 0);
  EXPECT_EQ(f4memoStr(F(t, "NOTES")), std::string("hello") + std::string(512 - 8 - 5, '\0'));  // cut at the file's end
  ASSERT_EQ(d4skip(t, 1), 0);
  EXPECT_EQ(f4memoStr(F(t, "NOTES")), "");
  EXPECT_EQ(code4errorCode(engine_, 0), e4memo);
  // A block that does not start a memo.
  dbf.replace(H + R + memo_at, 10, "         0");
  EXPECT_EQ(d4close(t), 0);
  dbt[512] = 'x';
  dir_.WriteFile("every.dbt", dbt);
  t = d4open(engine_, Path("every.dbf"));
  ASSERT_EQ(d4top(t), 0);
  EXPECT_EQ(f4memoStr(F(t, "NOTES")), "");
  EXPECT_EQ(code4errorCode(engine_, 0), e4memo);
  EXPECT_EQ(d4close(t), 0);
  // A missing memo file makes the open fail.
  std::remove(dir_.at("every.dbt").c_str());
  EXPECT_EQ(d4open(engine_, Path("every.dbf")), nullptr);
  EXPECT_EQ(code4errorCode(engine_, 0), e4memo);
}

TEST_F(MemoTest, AppendsAtTheFileEndWhateverTheHeaderSays) {
  Table* t = CreateEveryType();
  for (char c : {'a', 'b'}) {
    ASSERT_EQ(d4appendBlank(t), 0);
    ASSERT_EQ(f4memoAssign(F(t, "NOTES"), Text(100, c)), 0);
  }
  ASSERT_EQ(d4close(t), 0);
  std::string dbt = dir_.ReadFile("every.dbt");
  ASSERT_EQ(dbt.size(), 3u * 512);
  // Next free block 1: a damaged header pointing into record 1's memo.
  dbt[0] = 1;
  dir_.WriteFile("every.dbt", dbt);
  t = d4open(engine_, Path("every.dbf"));
  ASSERT_EQ(d4go(t, 2), 0);
  ASSERT_EQ(f4memoAssign(F(t, "NOTES"), Text(1000, 'x')), 0);
  EXPECT_EQ(t->FieldBytes(*F(t, "NOTES")), "         3");
  ASSERT_EQ(d4close(t), 0);
  dbt = dir_.ReadFile("every.dbt");
  EXPECT_EQ(dbt.substr(512, 4), std::string("\xFF\xFF\x08\x00", 4));  // untouched
  // A real free run at block 2 (record 2's old memo) linking to the end:
  // its link follows the file's growth, the header stays.
  dbt[0] = 2;
  dbt.replace(1024, 8, std::string("\x05\x00\x00\x00\x01\x00\x00\x00", 8));
  dir_.WriteFile("every.dbt", dbt);
  t = d4open(engine_, Path("every.dbf"));
  ASSERT_EQ(d4go(t, 1), 0);
  ASSERT_EQ(f4memoAssign(F(t, "NOTES"), Text(600, 'y')), 0);
  EXPECT_EQ(t->FieldBytes(*F(t, "NOTES")), "         5");
  ASSERT_EQ(d4close(t), 0);
  dbt = dir_.ReadFile("every.dbt");
  EXPECT_EQ(dbt[0], 2);
  EXPECT_EQ(dbt[1024], 7);
  t = d4open(engine_, Path("every.dbf"));
  ASSERT_EQ(d4top(t), 0);
  EXPECT_EQ(f4memoStr(F(t, "NOTES")), Text(600, 'y'));
  ASSERT_EQ(d4skip(t, 1), 0);
  EXPECT_EQ(f4memoStr(F(t, "NOTES")), Text(1000, 'x'));
  EXPECT_EQ(d4close(t), 0);
}

TEST_F(MemoTest, DbaseThreeMemosAreWrittenInTheirOwnLayout) {
  const std::string src = std::string(TABMEND_SOURCE_DIR) + "/tests/fixtures/interop/dbase-samples/";
  dir_.WriteFile("d3.dbf", ReadWhole(src + "dBaseIII.dbf"));
  dir_.WriteFile("d3.dbt", ReadWhole(src + "dBaseIII.dbt"));
  Table* t = d4open(engine_, Path("d3.dbf"));
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(d4go(t, 2), 0);
  const std::string image3 = (d4go(t, 3), f4memoStr(F(t, "IMAGE")));
  ASSERT_EQ(d4go(t, 2), 0);
  ASSERT_EQ(f4memoAssign(F(t, "BIO"), "short"), 0);         // in place
  ASSERT_EQ(f4memoAssign(F(t, "IMAGE"), Text(3000, 'q')), 0);  // appended
  ASSERT_EQ(d4close(t), 0);
  const std::string dbt = dir_.ReadFile("d3.dbt");
  EXPECT_NE(dbt.find(std::string("short\x1A\x1A")), std::string::npos);
  t = d4open(engine_, Path("d3.dbf"));
  ASSERT_EQ(d4go(t, 2), 0);
  EXPECT_EQ(f4memoStr(F(t, "BIO")), "short");
  EXPECT_EQ(f4memoStr(F(t, "IMAGE")), Text(3000, 'q'));
  ASSERT_EQ(d4go(t, 3), 0);
  EXPECT_EQ(f4memoStr(F(t, "IMAGE")), image3);
  ASSERT_EQ(d4go(t, 1), 0);
  EXPECT_EQ(f4memoStr(F(t, "BIO")).rfind("Groot (/", 0), 0u);
  EXPECT_EQ(d4close(t), 0);
}

// Block numbers as other programs write them: padded with NULs or zeros,
// left-aligned, or with a sign. Read as numbers are; a negative one is no memo.
TEST_F(MemoTest, BlockNumbersAreReadAsNumbers) {
  Table* t = CreateEveryType();
  ASSERT_EQ(d4appendBlank(t), 0);
  Field* notes = F(t, "NOTES");
  ASSERT_EQ(f4memoAssign(notes, "the memo"), 0);
  std::string block(t->FieldBytes(*notes));
  const std::size_t digits = block.find_first_not_of(' ');
  ASSERT_NE(digits, std::string::npos);
  const std::string number = block.substr(digits);
  const struct {
    std::string bytes;
    const char* text;
  } cases[] = {
      {std::string(digits, '\0') + number, "the memo"},
      {std::string(digits, '0') + number, "the memo"},
      {number + std::string(digits, ' '), "the memo"},
      {"+" + number, "the memo"},
      {"-" + number, ""},
      {std::string(10, '\0'), ""},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(t->AssignBytes(*notes, c.bytes), 0);
    EXPECT_EQ(f4memoStr(notes), c.text) << c.bytes;
  }
}

}  // namespace
}  // namespace tabmend::xbase
