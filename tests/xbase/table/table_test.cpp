// Records, answers and writes of tables the engine creates.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "table_fixture.h"

namespace tabmend::xbase {
namespace {

using platform::Get16;
using platform::Get32;

using TableTest = TableFixture;

// Drives the table calls from creation to reopening and checks both their answers and the raw
// bytes left in the .dbf and .dbt. A failed call leaves its code in the engine;
// code4errorCode(engine_, 0) answers that code and clears it, so tests call it after an expected
// failure before they go on. Byte checks share one layout: a 257-byte header, then 63-byte records
// that begin with the delete mark. SetUp turns write buffering on, so a test reads the file after
// an unlock or close, or turns buffering off first.
TEST_F(TableTest, CreatesDbaseFourFiles) {
  Table* t = CreateEveryType();
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(d4close(t), 0);
  const std::string dbf = dir_.ReadFile("every.dbf");
  // The header is 32 bytes, 32 more for each of seven fields and a terminator: 257. A record is
  // the delete mark plus the field widths: 63.
  const std::size_t H = 32 + 7 * 32 + 1, R = 1 + 20 + 10 + 5 + 8 + 8 + 1 + 10;
  // Without records, just the end-of-file byte follows the header, 258 bytes in all.
  ASSERT_EQ(dbf.size(), H + 1);
  EXPECT_EQ(static_cast<std::uint8_t>(dbf[0]), 0x8B);
  EXPECT_GE(static_cast<std::uint8_t>(dbf[1]), 120);  // year - 1900
  EXPECT_EQ(Get32(dbf, 4), 0u);
  EXPECT_EQ(Get16(dbf, 8), H);
  EXPECT_EQ(Get16(dbf, 10), R);
  EXPECT_EQ(dbf[28], 0);
  // Field descriptors start at byte 32 and take 32 bytes each, with the type at offset 11, the
  // width at 16 and the decimals at 17. So 64 + 16 is the width of AMOUNT, the second field. The
  // explicit length 5 keeps the NUL in the expected string.
  EXPECT_EQ(dbf.substr(32, 5), std::string("NAME\0", 5));
  EXPECT_EQ(dbf[32 + 11], 'C');
  EXPECT_EQ(dbf[64 + 16], 10);
  EXPECT_EQ(dbf[64 + 17], 2);
  EXPECT_EQ(dbf[H - 1], 0x0D);
  EXPECT_EQ(dbf[H], 0x1A);
  const std::string dbt = dir_.ReadFile("every.dbt");
  ASSERT_EQ(dbt.size(), 512u);
  // The header takes block 0, so the next free memo block is 1.
  EXPECT_EQ(Get32(dbt, 0), 1u);
  EXPECT_EQ(Get16(dbt, 20), 512);
  EXPECT_EQ(dbt.substr(8, 6), std::string("EVERY\0", 6));
}

TEST_F(TableTest, RefusesBadDefinitions) {
  // The refused cases run from no fields at all through bad names (leading digit, eleven
  // characters, a blank, a duplicate in other case) to bad widths and an unknown type. N 5,4 fails
  // because four decimals and the point already fill the width, with no room for a digit before
  // them.
  const std::vector<std::vector<FieldSpec>> bad = {
      {},
      {{"1ST", 'C', 5, 0}},
      {{"ELEVENCHARS", 'C', 5, 0}},
      {{"A B", 'C', 5, 0}},
      {{"A", 'C', 5, 0}, {"a", 'N', 5, 0}},
      {{"A", 'C', 0, 0}},
      {{"A", 'C', 255, 0}},
      {{"A", 'N', 21, 0}},
      {{"A", 'N', 5, 4}},
      {{"A", 'X', 5, 0}},
      std::vector<FieldSpec>(17, FieldSpec{"", 'C', 254, 0}),  // names empty
  };
  for (const auto& fields : bad) {
    EXPECT_EQ(d4create(engine_, Path("bad.dbf"), fields), nullptr);
    // Reading the code also clears it, so the next definition starts without an error left from
    // this one.
    EXPECT_LT(code4errorCode(engine_, 0), 0);
  }
  // Each field here is valid by itself; the sum 16 * 254 + 1 is what must be refused, hence the
  // check for the exact code.
  std::vector<FieldSpec> wide;
  for (int i = 0; i < 16; ++i) wide.push_back({"F" + std::to_string(i), 'C', 254, 0});
  EXPECT_EQ(d4create(engine_, Path("wide.dbf"), wide), nullptr);  // 4065 bytes a record
  EXPECT_EQ(code4errorCode(engine_, 0), e4recordLen);
}

TEST_F(TableTest, AnswersOnEmptyAndFilledTables) {
  Table* t = CreateEveryType();
  // An empty table has no first record, so both top and skip answer end of file.
  EXPECT_EQ(d4top(t), r4eof);
  EXPECT_EQ(d4skip(t, 1), r4eof);
  EXPECT_EQ(f4assign(F(t, "NAME"), "x"), e4entry);  // nothing to assign at end of file
  code4errorCode(engine_, 0);
  for (int i = 1; i <= 3; ++i) {
    ASSERT_EQ(d4appendBlank(t), 0);
    EXPECT_EQ(d4recNoLow(t), i);
    ASSERT_EQ(f4assignInt(F(t, "COUNT"), i), 0);
  }
  EXPECT_EQ(d4top(t), r4success);
  EXPECT_EQ(d4recNoLow(t), 1);
  EXPECT_EQ(d4skip(t, 1), r4success);
  EXPECT_EQ(d4skip(t, 1), r4success);
  EXPECT_EQ(f4int(F(t, "COUNT")), 3);
  // Moving past record 3 leaves the position one beyond the last record, number 4, from where a
  // skip of -1 returns to record 3.
  EXPECT_EQ(d4skip(t, 1), r4eof);
  EXPECT_EQ(d4recNoLow(t), 4);
  EXPECT_EQ(d4skip(t, -1), r4success);
  EXPECT_EQ(d4recNoLow(t), 3);
  // A skip of -5 from record 3 stops at record 1 and answers r4bof; it is not an error.
  EXPECT_EQ(d4skip(t, -5), r4bof);
  EXPECT_EQ(d4recNoLow(t), 1);
  EXPECT_EQ(d4go(t, 2), r4success);
  EXPECT_EQ(f4int(F(t, "COUNT")), 2);
  // Unlike skipping too far, going to a record number that does not exist is an error. The first
  // code4errorCode answers and clears it, so the second answers 0.
  EXPECT_EQ(d4go(t, 9), e4entry);
  EXPECT_EQ(code4errorCode(engine_, 0), e4entry);
  EXPECT_EQ(code4errorCode(engine_, 0), 0);
  EXPECT_EQ(d4close(t), 0);
}

TEST_F(TableTest, StoresValuesAsDbaseDoes) {
  Table* t = CreateEveryType();
  ASSERT_EQ(d4appendBlank(t), 0);
  // A blank record is spaces throughout, whatever the type.
  EXPECT_EQ(f4str(F(t, "AMOUNT")), std::string(10, ' '));
  EXPECT_EQ(f4double2(F(t, "AMOUNT")), 0.0);
  EXPECT_EQ(f4str(F(t, "ACTIVE")), " ");
  ASSERT_EQ(f4assign(F(t, "NAME"), "Groot"), 0);
  // Two decimals are kept and halves round away from zero, so -12.345 is stored as -12.35.
  ASSERT_EQ(f4assignDouble(F(t, "AMOUNT"), -12.345), 0);
  ASSERT_EQ(f4assignInt(F(t, "COUNT"), 123456), 0);
  // Text given to a number field is parsed and formatted anew: the blank goes, and 1.5 gets the
  // three decimals of RATE.
  ASSERT_EQ(f4assign(F(t, "RATE"), " 1.5"), 0);
  ASSERT_EQ(f4assign(F(t, "BORN"), "19601101"), 0);
  ASSERT_EQ(f4assign(F(t, "ACTIVE"), "y"), 0);
  EXPECT_EQ(f4str(F(t, "NAME")), "Groot" + std::string(15, ' '));
  EXPECT_EQ(f4str(F(t, "AMOUNT")), "    -12.35");
  EXPECT_EQ(f4str(F(t, "COUNT")), "*****");  // does not fit: dBASE's overflow
  EXPECT_EQ(f4str(F(t, "RATE")), "   1.500");
  EXPECT_EQ(f4str(F(t, "ACTIVE")), "T");
  // The integer answer truncates towards zero: -12.35 gives -12.
  EXPECT_EQ(f4int(F(t, "AMOUNT")), -12);
  EXPECT_DOUBLE_EQ(f4double2(F(t, "AMOUNT")), -12.35);
  double d = 0;
  // With a pointer, the call answers a status and hands the value back through the pointer.
  EXPECT_EQ(f4double2(F(t, "RATE"), &d), 0);
  EXPECT_DOUBLE_EQ(d, 1.5);
  // Empty text makes a number field blank, which differs on disk from a stored 0.00.
  ASSERT_EQ(f4assign(F(t, "AMOUNT"), ""), 0);
  EXPECT_EQ(f4str(F(t, "AMOUNT")), std::string(10, ' '));
  // Where "y" was stored as T, a letter that means neither true nor false is stored as "?".
  ASSERT_EQ(f4assign(F(t, "ACTIVE"), "x"), 0);
  EXPECT_EQ(f4str(F(t, "ACTIVE")), "?");
  ASSERT_EQ(f4assignInt(F(t, "COUNT"), -42), 0);
  EXPECT_EQ(f4str(F(t, "COUNT")), "  -42");
  ASSERT_EQ(d4close(t), 0);

  const std::string dbf = dir_.ReadFile("every.dbf");
  const std::size_t H = 32 + 7 * 32 + 1;
  EXPECT_EQ(Get32(dbf, 4), 1u);
  // The first blank is the delete mark of a record that is not deleted. The 25 blanks are the rest
  // of NAME and the emptied AMOUNT; NOTES lies beyond the compared part.
  EXPECT_EQ(dbf.substr(H, 1 + 20 + 10 + 5 + 8 + 8 + 1),
            " Groot" + std::string(15 + 10, ' ') + "  -42" + "   1.500" + "19601101" + "?");
  EXPECT_EQ(dbf.back(), 0x1A);
}

// The view answers what f4str answers, on every kind of record, and points
// into the record itself rather than at a copy.
TEST_F(TableTest, ViewsAnswerTheFieldWithoutACopy) {
  Table* t = CreateEveryType();
  ASSERT_EQ(d4appendBlank(t), 0);
  ASSERT_EQ(d4appendBlank(t), 0);
  ASSERT_EQ(f4assign(F(t, "NAME"), "  two words "), 0);
  ASSERT_EQ(f4assignDouble(F(t, "AMOUNT"), -3.5), 0);
  ASSERT_EQ(f4assign(F(t, "BORN"), "20240229"), 0);
  ASSERT_EQ(f4assign(F(t, "ACTIVE"), "T"), 0);
  ASSERT_EQ(f4memoAssign(F(t, "NOTES"), " memo\r\ntext "), 0);
  ASSERT_EQ(d4close(t), 0);
  t = d4open(engine_, Path("every.dbf"));
  ASSERT_NE(t, nullptr);
  int rc = d4top(t);
  // Three steps cover a blank record, a filled one and the end of file, where the fields must
  // still be readable.
  for (int step = 0; step < 3; ++step, rc = d4skip(t, 1)) {
    ASSERT_EQ(rc, step < 2 ? r4success : r4eof);
    for (int j = 1; j <= d4numFields(t); ++j) {
      Field* f = d4fieldJ(t, j);
      const std::string held = f4str(f);
      const std::string_view view = f4view(f);
      EXPECT_EQ(view, held) << f4name(f) << " at step " << step;
      // The expected trim is worked out here by hand: every byte up to and including the blank
      // goes, at both ends, so tabs and line ends count too.
      std::string_view trimmed = held;
      while (!trimmed.empty() && static_cast<unsigned char>(trimmed.front()) <= ' ') trimmed.remove_prefix(1);
      while (!trimmed.empty() && static_cast<unsigned char>(trimmed.back()) <= ' ') trimmed.remove_suffix(1);
      EXPECT_EQ(f4viewTrim(f), trimmed) << f4name(f) << " at step " << step;
      // Memo text lives in the .dbt, so a memo view cannot point into the record. For other types
      // the address must be the field's offset in it; d4fieldJ counts from 1 and Fields() from 0.
      if (f4type(f) != 'M') {
        EXPECT_EQ(view.data(), t->Record().data() + t->Fields()[j - 1].offset) << f4name(f);
      }
    }
  }
  d4go(t, 2);
  EXPECT_EQ(f4viewTrim(F(t, "NAME")), "two words");
  EXPECT_EQ(f4view(F(t, "NOTES")), " memo\r\ntext ");
  // Assigning changes what the view of the field shows.
  const std::string_view amount = f4view(F(t, "AMOUNT"));
  ASSERT_EQ(f4assignInt(F(t, "AMOUNT"), 7), 0);
  EXPECT_EQ(amount, "      7.00");
  EXPECT_EQ(f4view(nullptr), "");
  EXPECT_EQ(f4viewTrim(nullptr), "");
  EXPECT_EQ(d4close(t), 0);
}

TEST_F(TableTest, FieldLookupAndErrors) {
  Table* t = CreateEveryType();
  EXPECT_EQ(d4numFields(t), 7);
  EXPECT_EQ(f4name(d4fieldJ(t, 1)), "NAME");
  EXPECT_EQ(f4name(d4fieldJ(t, 7)), "NOTES");
  EXPECT_EQ(f4type(d4fieldJ(t, 7)), 'M');
  EXPECT_EQ(f4len(d4fieldJ(t, 2)), 10);
  EXPECT_EQ(f4decimals(d4fieldJ(t, 2)), 2);
  EXPECT_EQ(d4fieldJ(t, 8), nullptr);
  // Lookup by name ignores case and must give the very same Field pointer as lookup by number.
  EXPECT_EQ(d4field(t, "amount"), d4fieldJ(t, 2));
  EXPECT_EQ(d4field(t, "MISSING"), nullptr);
  EXPECT_EQ(engine_->error_code, e4fieldName);
  // While the error is pending its text includes the name that was not found. Once cleared, the
  // same code gives just the general text.
  EXPECT_NE(error4text(engine_, e4fieldName).find("MISSING"), std::string::npos);
  EXPECT_EQ(code4errorCode(engine_, 0), e4fieldName);
  EXPECT_EQ(engine_->error_code, 0);
  EXPECT_EQ(error4text(engine_, e4fieldName), "Unrecognized field name");
  EXPECT_EQ(d4open(engine_, Path("none.dbf")), nullptr);
  EXPECT_EQ(code4errorCode(engine_, 0), e4open);
  EXPECT_EQ(d4close(t), 0);
}

TEST_F(TableTest, ChangedRecordIsWrittenOnMoveUnlockCloseOrWrite) {
  Table* t = CreateEveryType();
  for (int i = 0; i < 2; ++i) ASSERT_EQ(d4appendBlank(t), 0);
  ASSERT_EQ(d4unlock(t), 0);
  const std::size_t H = 32 + 7 * 32 + 1, R = 63;
  // Reads the file afresh on every call. Record numbers start at 1 and the extra 1 steps over the
  // delete mark, so the name in record 2 starts at 257 + 63 + 1 = 321.
  auto name_on_disk = [&](int recno) { return dir_.ReadFile("every.dbf").substr(H + (recno - 1) * R + 1, 4); };

  ASSERT_EQ(d4top(t), 0);
  ASSERT_EQ(f4assign(F(t, "NAME"), "move"), 0);
  // The move hands the changed record over for writing; the unlock after it brings buffered bytes
  // to the file before it is read.
  ASSERT_EQ(d4skip(t, 1), 0);
  ASSERT_EQ(d4unlock(t), 0);
  EXPECT_EQ(name_on_disk(1), "move");

  ASSERT_EQ(f4assign(F(t, "NAME"), "unlk"), 0);
  ASSERT_EQ(d4unlock(t), 0);
  EXPECT_EQ(name_on_disk(2), "unlk");

  ASSERT_EQ(f4assign(F(t, "NAME"), "writ"), 0);
  ASSERT_EQ(d4writeLow(t, d4recNoLow(t), 0, 1), 0);
  EXPECT_EQ(d4writeLow(t, 1, 0, 1), e4entry);  // only the current record
  code4errorCode(engine_, 0);
  ASSERT_EQ(d4unlock(t), 0);
  EXPECT_EQ(name_on_disk(2), "writ");

  ASSERT_EQ(d4top(t), 0);
  // Deleting only marks the record. The mark and the name assigned next reach the file together on
  // close, and the reopened table still has the record.
  ASSERT_EQ(d4delete(t), 0);
  EXPECT_NE(d4deleted(t), 0);
  ASSERT_EQ(f4assign(F(t, "NAME"), "clos"), 0);
  ASSERT_EQ(d4close(t), 0);
  EXPECT_EQ(name_on_disk(1), "clos");
  EXPECT_EQ(dir_.ReadFile("every.dbf")[H], '*');

  t = d4open(engine_, Path("every.dbf"));
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(d4top(t), 0);
  EXPECT_NE(d4deleted(t), 0);
  ASSERT_EQ(d4skip(t, 1), 0);
  EXPECT_EQ(d4deleted(t), 0);
  EXPECT_EQ(d4close(t), 0);
}

TEST_F(TableTest, WritesWithoutBufferingReachTheFileAtOnce) {
  // Replaces the setting from SetUp, so the file can be checked while the table is open, without
  // an unlock or close.
  code4optimizeWrite(engine_, 0);
  Table* t = CreateEveryType();
  ASSERT_EQ(d4appendBlank(t), 0);
  ASSERT_EQ(f4assign(F(t, "NAME"), "now"), 0);
  ASSERT_EQ(d4writeLow(t, 1, 0, 1), 0);
  const std::string dbf = dir_.ReadFile("every.dbf");
  EXPECT_EQ(Get32(dbf, 4), 1u);
  // The offset is 258, one past the delete mark of record 1. The record count and the end-of-file
  // byte must be up to date by now as well.
  EXPECT_EQ(dbf.substr(32 + 7 * 32 + 2, 3), "now");
  EXPECT_EQ(dbf.back(), 0x1A);
  EXPECT_EQ(d4close(t), 0);
}

TEST_F(TableTest, FailedWritesAnswerErrors) {
  code4optimizeWrite(engine_, 0);
  Table* t = CreateEveryType();
  ASSERT_EQ(d4appendBlank(t), 0);
  // Makes the next write fail. With buffering off, the failure shows in the call that caused it
  // and not at a later flush.
  os_.FailNth(testing::Op::kWrite, 1);
  EXPECT_EQ(d4writeLow(t, 1, 0, 1), e4write);
  EXPECT_NE(error4text(engine_, e4write).find("every.dbf"), std::string::npos);
  code4errorCode(engine_, 0);
  os_.FailNth(testing::Op::kWrite, 0);
  EXPECT_EQ(d4writeLow(t, 1, 0, 1), 0);  // the record is still pending, and goes now
  // The failed attempt and the retry together must add one record, not two.
  EXPECT_EQ(d4recCount(t), 1);
  EXPECT_EQ(d4close(t), 0);
  // A file that does not open for writing is still read; writes then fail.
  os_.FailNth(testing::Op::kOpenFile, 1);
  t = d4open(engine_, Path("every.dbf"));
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(d4top(t), 0);
  ASSERT_EQ(f4assign(F(t, "NAME"), "ro"), 0);
  EXPECT_EQ(d4writeLow(t, 1, 0, 1), e4write);
  code4errorCode(engine_, 0);
  EXPECT_EQ(d4skip(t, 1), e4write);  // still changed, still refused
  EXPECT_EQ(d4close(t), e4write);
  code4errorCode(engine_, 0);
}

// A table that opened only to be read refuses appends and memo texts when
// they are written, not only later when buffered bytes reach the file.
TEST_F(TableTest, ReadOnlyTableRefusesAppendsAndMemosAtOnce) {
  Table* t = CreateEveryType();
  ASSERT_EQ(d4appendBlank(t), 0);
  ASSERT_EQ(d4close(t), 0);
  os_.FailNth(testing::Op::kOpenFile, 1);  // the .dbf
  t = d4open(engine_, Path("every.dbf"));
  ASSERT_NE(t, nullptr);
  // The append itself succeeds because it just prepares a record in memory; writing that record is
  // what gets refused, and close tries once more.
  ASSERT_EQ(d4appendBlank(t), 0);
  EXPECT_EQ(d4writeLow(t, d4recNoLow(t), 0, 1), e4write);
  code4errorCode(engine_, 0);
  EXPECT_EQ(d4close(t), e4write);
  code4errorCode(engine_, 0);

  // Here the .dbf opens for writing and the memo file does not, so the error must name every.dbt.
  os_.FailNth(testing::Op::kOpenFile, 2);  // the .dbt
  t = d4open(engine_, Path("every.dbf"));
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(d4top(t), 0);
  EXPECT_EQ(f4memoAssign(F(t, "NOTES"), "text"), e4write);
  EXPECT_NE(error4text(engine_, e4write).find("every.dbt"), std::string::npos);
  code4errorCode(engine_, 0);
  // The answer of this close is not checked; the next line clears whatever error it leaves.
  d4close(t);
  code4errorCode(engine_, 0);
  t = d4open(engine_, Path("every.dbf"));
  ASSERT_NE(t, nullptr);
  // The refused append must not have added a record, nor the refused memo have left text behind.
  EXPECT_EQ(d4recCount(t), 1);
  ASSERT_EQ(d4top(t), 0);
  EXPECT_EQ(f4memoStr(F(t, "NOTES")), "");
  EXPECT_EQ(d4close(t), 0);
}

TEST_F(TableTest, UndoClosesWhatIsStillOpen) {
  Table* t = CreateEveryType();
  ASSERT_EQ(d4appendBlank(t), 0);
  ASSERT_EQ(f4assign(F(t, "NAME"), "kept"), 0);
  // Undo must write the changed record and close the table. The engine is gone after that, so
  // engine_ gets a new one for TearDown to release, and t must be opened again before use.
  code4initUndo(engine_);
  engine_ = code4initP(os_);
  t = d4open(engine_, Path("every.dbf"));
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(d4top(t), 0);
  EXPECT_EQ(f4str(F(t, "NAME")).substr(0, 4), "kept");
}

}  // namespace
}  // namespace tabmend::xbase
