#include "xbase/table/header_repair.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "support/temp_dir.h"
#include "support/test_os.h"

namespace tabmend::xbase {
namespace {

using testing::Op;
using testing::TempDir;
using testing::TestOs;

void Put32(std::string& bytes, std::size_t at, std::uint32_t v) { platform::Put32(&bytes, at, v); }

// A table file of `size` bytes: the 12 header bytes, then filler. The
// end-of-file byte is not placed; cases set it where they need it.
std::string TableBytes(std::uint32_t records, std::uint16_t header_length,
                       std::uint16_t record_length, std::size_t size) {
  std::string b(size, 'r');
  std::string head(12, '\0');
  head[0] = 0x03;
  head[1] = 124;
  head[2] = 5;
  head[3] = 17;
  Put32(head, 4, records);
  head[8] = static_cast<char>(header_length & 0xFF);
  head[9] = static_cast<char>(header_length >> 8);
  head[10] = static_cast<char>(record_length & 0xFF);
  head[11] = static_cast<char>(record_length >> 8);
  b.replace(0, std::min<std::size_t>(12, size), head, 0, std::min<std::size_t>(12, size));
  return b;
}

constexpr char kEof = 0x1A;

struct RepairCase {
  const char* name;
  std::uint32_t records;
  std::uint16_t record_length;
  std::size_t size;
  // Byte placed at this offset before the call (when set).
  std::optional<std::pair<std::size_t, char>> place;
  bool mend_count;
  bool cut_excess;
  bool result;
  // What the file must look like afterwards, relative to what it was.
  std::optional<std::uint32_t> new_count;
  std::optional<std::size_t> new_size;  // growing appends the end-of-file byte
  std::optional<std::pair<std::size_t, char>> new_byte;
};

// Header length 97, record length 50, 10 records: 598 bytes expected.
const std::vector<RepairCase> kCases = {
    {"Exact", 10, 50, 598, {{597, kEof}}, true, true, true, {}, {}, {}},
    {"EndByteLost", 10, 50, 597, {{596, 'r'}}, true, true, true, 10, 598, {}},
    {"ThreeRecordsUncounted", 10, 50, 748, {{747, kEof}}, true, true, true, 13, {}, {}},
    {"TailAfterEndByte", 10, 50, 610, {{597, kEof}}, true, true, true, {}, 598, {}},
    {"SmallTailWithoutEndByte",
     10,
     50,
     610,
     {{597, 'r'}},
     true,
     true,
     true,
     {},
     598,
     {{597, kEof}}},
    {"LargeTailWithoutEndByte", 10, 50, 640, {{597, 'r'}}, true, true, true, {}, {}, {}},
    // Three records short of the count, and the end byte lost as well.
    {"RecordsAndEndByteLost", 10, 50, 447, {{446, 'r'}}, true, true, true, 7, 448, {}},
    {"RecordsLostEndBytePresent", 10, 50, 447, {{446, kEof}}, true, true, true, {}, {}, {}},
    // 149 bytes over: neither whole records nor whole records and a lost end
    // byte, and far above the cut limit.
    {"UncountedRecordsWithoutEndByte", 10, 50, 747, {{746, 'r'}}, true, true, true, {}, {}, {}},
    // The gap is measured either way: 151 bytes over is one more than whole
    // records, so the end byte is appended here too. The 152 bytes over that
    // leaves are not whole records and too many to cut.
    {"LongByWholeRecordsAndOne", 10, 50, 749, {{748, 'r'}}, true, true, true, {}, 750, {}},
    // One byte short, but the last byte is already the end byte: no whole
    // records are missing, and a short file is never cut.
    {"ShortByOneWithEndByte", 10, 50, 597, {{596, kEof}}, true, true, true, {}, {}, {}},
    {"FileShorterThanHeader", 10, 50, 50, {}, true, true, true, {}, {}, {}},
    // Whole records missing beyond the header: the count would be negative.
    {"NegativeCount", 1, 50, 48, {}, true, true, false, {}, {}, {}},
    {"CountAtTwoToThe31", 0x80000000u, 50, 598, {}, true, true, false, {}, {}, {}},
    {"CountAllOnes", 0xFFFFFFFFu, 50, 640, {}, true, true, false, {}, {}, {}},
    // A count whose expected size overflows 32 bits is recounted from the size.
    {"CountOverflowsExpected", 0x40000000u, 50, 598, {}, true, true, true, 10, {}, {}},
    {"RecordLengthZero", 10, 0, 610, {{597, kEof}}, true, true, false, {}, {}, {}},
    {"TwelveBytes", 10, 50, 12, {}, true, true, true, {}, {}, {}},
    {"FiveBytes", 10, 50, 5, {}, true, true, true, {}, {}, {}},
    {"Empty", 10, 50, 0, {}, true, true, true, {}, {}, {}},
    {"NoCountMendWanted", 10, 50, 748, {}, false, true, true, {}, {}, {}},
    {"NoCutWanted", 10, 50, 610, {{597, kEof}}, true, false, true, {}, {}, {}},
    {"CountMendTakesPrecedenceOverCut", 10, 50, 648, {{597, kEof}}, true, true, true, 11, {}, {}},
};

void PrintTo(const RepairCase& c, std::ostream* out) { *out << c.name; }

class RepairTableHeaderTest : public ::testing::TestWithParam<RepairCase> {};

TEST_P(RepairTableHeaderTest, LeavesExactBytes) {
  const RepairCase& c = GetParam();
  TempDir dir;
  TestOs os;
  std::string before = TableBytes(c.records, 97, c.record_length, c.size);
  if (c.place) before[c.place->first] = c.place->second;
  dir.WriteFile("t.dbf", before);

  EXPECT_EQ(RepairTableHeader(os, dir.win() + "t.dbf", c.mend_count, c.cut_excess), c.result);

  std::string want = before;
  if (c.new_size) want.resize(*c.new_size, kEof);
  if (c.new_count) Put32(want, 4, *c.new_count);
  if (c.new_byte) want[c.new_byte->first] = c.new_byte->second;
  EXPECT_EQ(dir.ReadFile("t.dbf"), want);
}

INSTANTIATE_TEST_SUITE_P(Cases, RepairTableHeaderTest, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(RepairTableHeader, MissingFileIsFalse) {
  TempDir dir;
  TestOs os;
  EXPECT_FALSE(RepairTableHeader(os, dir.win() + "none.dbf", true, true));
}

// A failed write or cut answers false and, failing before anything else was
// changed, leaves the file as it was.
TEST(RepairTableHeader, FailedWriteOrCutLeavesFileAlone) {
  struct Fault {
    Op op;
    std::size_t size;
    char at597;
  };
  for (const Fault& f : {Fault{Op::kWrite, 748, kEof}, Fault{Op::kWrite, 610, 'r'},
                         Fault{Op::kTruncate, 610, kEof}, Fault{Op::kOpenFile, 748, kEof}}) {
    TempDir dir;
    TestOs os;
    std::string before = TableBytes(10, 97, 50, f.size);
    before[597] = f.at597;
    dir.WriteFile("t.dbf", before);
    os.FailNth(f.op, 1);
    EXPECT_FALSE(RepairTableHeader(os, dir.win() + "t.dbf", true, true)) << f.size;
    EXPECT_EQ(dir.ReadFile("t.dbf"), before) << f.size;
  }
}

// Tables written by other programs: intact ones are left alone; TEST.DBF
// ends without its end-of-file byte and gets it, its header unchanged.
TEST(RepairTableHeader, SampleTablesOfOtherPrograms) {
  const std::string samples = TABMEND_SOURCE_DIR "/tests/fixtures/interop/";
  for (const char* name : {"dbase-samples/dBaseIII.dbf", "dbase-samples/dBaseIII_nomemo.dbf",
                           "dbase-samples/dBaseIV.dbf", "mdx-samples/TDBF_DEMO.DBF",
                           "mdx-samples/TEST.DBF"}) {
    std::ifstream in(samples + name, std::ios::binary);
    ASSERT_TRUE(in) << name;
    const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TempDir dir;
    TestOs os;
    dir.WriteFile("t.dbf", before);
    EXPECT_TRUE(RepairTableHeader(os, dir.win() + "t.dbf", true, true)) << name;
    const bool lacks_end = before.back() != kEof;
    EXPECT_EQ(dir.ReadFile("t.dbf"), lacks_end ? before + kEof : before) << name;
  }
}

}  // namespace
}  // namespace tabmend::xbase
