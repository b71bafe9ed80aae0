// Damaged and hostile .mdx files: opening fails with a reason, or every
// later walk and seek answers an error; nothing crashes, loops or reads
// outside the file.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include "platform/bytes.h"
#include "xbase/index/dbf_fixture.h"
#include "support/temp_dir.h"
#include "support/test_os.h"
#include "xbase/index/mdx_index.h"

namespace tabmend::xbase {
namespace {

// Each test here starts from one well-formed index, damages a copy of its bytes and hands the copy
// to Exercise. good_ itself is never modified after SetUp, so no case inherits the damage of
// another.
class HostileIndex : public ::testing::Test {
 protected:
  void SetUp() override {
    table_.Define({{"NAME", 'C', 10, 0}, {"AMOUNT", 'N', 8, 2}, {"BORN", 'D', 8, 0}});
    // 7919 shares no factor with 1000, so the 400 names are all distinct and arrive out of order
    // (N919, N838, N757 and so on). The amounts repeat after 97 records, which gives that tag runs
    // of equal keys.
    for (int r = 1; r <= 400; ++r) {
      table_.records.push_back(table_.Make({"N" + std::to_string(r * 7919 % 1000),
                                            std::to_string(r % 97), "20000101"}));
    }
    int code = 0;
    std::string error;
    auto index = MdxIndex::Create(os_, dir_.at("good.mdx"), "GOOD", 0, table_.fields,
                                  {{"NAME", "NAME", "", false, false},
                                   {"AMOUNT", "AMOUNT", "", false, false},
                                   {"BORN", "DTOS(BORN)+NAME", "", false, false}},
                                  &table_, &code, &error);
    ASSERT_NE(index, nullptr) << error;
    index.reset();
    good_ = dir_.ReadFile("good.mdx");
    // The tests write at fixed offsets near the front and aim random damage at the first 8 KB, so
    // a smaller file would leave them writing outside the string or missing the nodes.
    ASSERT_GT(good_.size(), 8192u);
  }

  // Opens `bytes` as an index and uses every tag; the number of tags that
  // could be walked to the end, or -1 when opening failed.
  int Exercise(const std::string& bytes, std::string* error) {
    dir_.WriteFile("bad.mdx", bytes);
    int code = 0;
    auto index = MdxIndex::Open(os_, dir_.at("bad.mdx"), table_.fields, &table_, false, &code, error);
    // A refused file must come with a text and one of exactly two codes. That is a complete
    // outcome, so nothing further is asked of it.
    if (index == nullptr) {
      EXPECT_FALSE(error->empty());
      EXPECT_TRUE(code == e4index || code == e4expression) << code;
      return -1;
    }
    int whole = 0;
    for (std::size_t t = 0; t < index->tag_count(); ++t) {
      IndexTag* tag = index->tag(t);
      std::uint32_t r = 0;
      // A sound tag takes about 400 steps. The cap turns a walk caught in a cycle of pages into a
      // failed expectation instead of a hanging test.
      std::size_t steps = 0;
      OrderStep s = tag->First(&r);
      while (s == OrderStep::kRecord && steps++ < 100000) s = tag->Next(r, &r);
      EXPECT_LT(steps, 100000u) << "walk does not end";
      // A walk that stops on an error is acceptable but is not counted, which lets a caller tell
      // damaged tags from whole ones.
      if (s == OrderStep::kEnd) ++whole;
      // The texts go to every tag whatever its key type, so a numeric tag also gets one that is no
      // number. The answers are ignored; the calls only have to return.
      tag->Seek("N5", &r);
      tag->Seek("42", &r);
      if (tag->Seek("N", &r) == OrderStep::kRecord) tag->SeekNext("N", r, &r);
    }
    index->Detach();
    return whole;
  }

  // Stores v low byte first, so 0x01000000 becomes 00 00 00 01. The four bytes from `at` must
  // already exist, because the string is not grown.
  static void Put32(std::string* b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) (*b)[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
  }

  testing::TempDir dir_;
  testing::TestOs os_;
  testing::DbfFixture table_;
  std::string good_;
};

// Byte 544 holds the page of the first tag's header, which lies on page 4, hence the offsets from
// 4 * 512: root at 0, key type at 9, key length at 12, keys per block at 14, item length at 18 and
// expression text at 24. The replaced expression bytes keep their length, so nothing after them
// shifts.
TEST_F(HostileIndex, CraftedDamageGivesAReason) {
  const struct {
    const char* what;
    void (*damage)(std::string*);
    const char* reason;  // part of the error; empty: opening may succeed
  } cases[] = {
      {"cut inside the header", [](std::string* b) { b->resize(1000); }, "shorter than its header"},
      {"block size 0", [](std::string* b) { (*b)[20] = 0; (*b)[21] = 0; }, "impossible block size"},
      {"block bytes disagree", [](std::string* b) { (*b)[22] = 0; (*b)[23] = 8; }, "impossible block size"},
      {"200 tags", [](std::string* b) { (*b)[28] = static_cast<char>(200); }, "too many tags"},
      {"tag header past the end", [](std::string* b) { Put32(b, 544, 0x7FFFFFF0); }, "outside the index file"},
      {"tag header on page 0", [](std::string* b) { Put32(b, 544, 0); }, "outside the index file"},
      {"unknown key type", [](std::string* b) { (*b)[4 * 512 + 9] = 'X'; }, "unknown key type"},
      {"key length 0", [](std::string* b) { (*b)[4 * 512 + 12] = 0; }, "impossible key length"},
      {"item shorter than key", [](std::string* b) { (*b)[4 * 512 + 18] = 4; }, "do not fit its blocks"},
      {"keys per block too many", [](std::string* b) { (*b)[4 * 512 + 14] = static_cast<char>(0xFF); }, "do not fit its blocks"},
      {"root past the end", [](std::string* b) { Put32(b, 4 * 512, 0x01000000); }, "root lies outside"},
      {"expression cut", [](std::string* b) { b->replace(4 * 512 + 24, 3, "NA("); }, "cannot read the expression"},
      {"expression of a missing field", [](std::string* b) { b->replace(4 * 512 + 24, 4, "NOPE"); }, "unknown field NOPE"},
      {"numeric key on a character expression", [](std::string* b) { (*b)[4 * 512 + 9] = 'N'; }, "a numeric key must have 12 bytes"},
  };
  for (const auto& c : cases) {
    std::string bytes = good_;
    c.damage(&bytes);
    std::string error;
    EXPECT_EQ(Exercise(bytes, &error), -1) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

TEST_F(HostileIndex, DamagedTreesAnswerErrorsNotLoops) {
  // The first tag's root (from its header) becomes a branch whose children
  // are itself, page 0, or a page past the end; an entry count beyond the block.
  std::uint32_t root = platform::Get16(good_, 4 * 512);
  // Pages count units of 512 bytes: a root on page 6 would start at byte 3072.
  const std::size_t at = static_cast<std::size_t>(root) * 512;
  const struct {
    const char* what;
    std::uint32_t count;
    std::uint32_t child;
  } cases[] = {
      {"root is its own child", 1, root},
      {"child is the header", 1, 0},
      {"child past the end", 1, 0x00FFFFFF},
      {"count beyond the block", 0x7FFFFFFF, root},
  };
  for (const auto& c : cases) {
    std::string bytes = good_;
    // A node begins with its entry count and its entries start at byte 8. A NAME entry takes 16
    // bytes, a 4-byte page number and the 10-byte key with padding, so the child after a single
    // entry sits at byte 24.
    Put32(&bytes, at, c.count);
    Put32(&bytes, at + 8, c.child);
    Put32(&bytes, at + 8 + 16, c.child);  // right-most child after one entry
    std::string error;
    int whole = Exercise(bytes, &error);
    // Of the three tags at most two may reach their end. A refused opening gives -1 and passes as
    // well.
    EXPECT_LT(whole, 3) << c.what << " " << error;  // the damaged tag cannot be walked
  }
}

TEST_F(HostileIndex, RandomDamageNeverCrashes) {
  // The fixed seed repeats the same damage on every run, so a failing round can be reproduced.
  std::mt19937 rng(1234);
  for (int round = 0; round < 400; ++round) {
    std::string bytes = good_;
    int flips = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < flips; ++i) {
      std::size_t pos = rng() % bytes.size();
      // Aim at the headers and the first nodes most of the time.
      if (rng() % 2 == 0) pos = rng() % std::min<std::size_t>(bytes.size(), 8 * 1024);
      // Half of the hits replace the byte, the other half flip a single bit, for example 0x10 to
      // 0x18, which leaves values that still look plausible.
      bytes[pos] = static_cast<char>(rng() % 2 == 0 ? rng() : bytes[pos] ^ (1u << (rng() % 8)));
    }
    // About one round in ten also loses its tail, and the new length may be anything down to zero.
    if (rng() % 10 == 0) bytes.resize(rng() % bytes.size());
    std::string error;
    // The return value does not matter here, since damage may fall on bytes that nothing reads.
    // The checks inside Exercise are the test.
    Exercise(bytes, &error);
  }
}

}  // namespace
}  // namespace tabmend::xbase
