// An independent reader (Perl's XBase::Index) walks the .mdx files this
// engine writes; every tag must list the same entries in the same order as
// our own walk, for character, numeric and date keys, through appends, key
// changes, deletes, a pack and a reindex, on trees of three levels.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <random>
#include <sstream>

#include "support/temp_dir.h"
#include "support/test_os.h"
#include "xbase/index_calls.h"
#include "xbase/table_calls.h"

namespace tabmend::xbase {
namespace {

const std::string kScript = std::string(TABMEND_SOURCE_DIR) + "/tests/xbase/index/mdx_walk.pl";

// Perl exits with 0 only if it can load the module, so a machine without Perl and one without the
// module both count as unavailable.
bool ReaderAvailable() {
  return std::system("perl -MXBase::Index -e 1 >/dev/null 2>&1") == 0;
}

// Going through unsigned char keeps the index within 0 to 15: byte 0xC3 gives "c3", where a signed
// char would shift to a negative index. The text is compared with the script's output, so both
// must use the same letter case.
std::string Hex(const std::string& s) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

// "recno<TAB>hex" lines from the Perl reader; false when it failed.
bool PerlWalk(const std::string& mdx, const std::string& tag, std::string* out) {
  // Standard error is merged into the output, so when the script fails its message ends up in out
  // and the caller's assertion prints it.
  std::string command = "perl '" + kScript + "' '" + mdx + "' '" + tag + "' 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return false;
  std::array<char, 4096> buffer;
  out->clear();
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) out->append(buffer.data(), n);
  // The exit status comes from pclose, so the pipe is released first; otherwise the unique_ptr
  // would close it a second time.
  return pclose(pipe.release()) == 0;
}

// Walk yields key and record number, but the lines are written record number first to match the
// script's output, since the two texts are compared whole.
std::string OurWalk(Tag* tag) {
  std::vector<std::pair<std::string, std::uint32_t>> entries;
  std::string error;
  EXPECT_TRUE(tag->Walk(&entries, &error)) << error;
  std::ostringstream out;
  for (auto& e : entries) out << e.second << '\t' << Hex(e.first) << '\n';
  return out.str();
}

class PerlReader : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here leaves engine_ null, and TearDown still runs, which is why it tests the pointer
    // before the undo call.
    if (!ReaderAvailable()) GTEST_SKIP() << "Perl XBase::Index is not installed";
    engine_ = code4initP(os_);
    code4autoOpen(engine_, 0);
    code4accessMode(engine_, 1);
  }
  void TearDown() override {
    if (engine_ != nullptr) code4initUndo(engine_);
  }

  void ExpectSameWalks(Index* index, const char* when) {
    // The reader is a separate process that sees only the file, so pending changes have to be
    // flushed before it starts.
    ASSERT_TRUE(i4file(index)->Flush());
    MdxIndex* mdx = i4file(index);
    for (std::size_t t = 0; t < mdx->tag_count(); ++t) {
      Tag* tag = mdx->tag(t);
      std::string theirs;
      ASSERT_TRUE(PerlWalk(dir_.at("claims.mdx"), tag->name(), &theirs)) << theirs;
      std::string ours = OurWalk(tag);
      // Two empty walks would compare as equal, so an empty one is a failure in its own right.
      EXPECT_FALSE(ours.empty()) << when;
      // Comparing inside EXPECT_TRUE keeps thousands of lines out of the failure message; the two
      // line counts are printed instead.
      EXPECT_TRUE(theirs == ours) << when << ": tag " << tag->name() << " differs ("
                                  << std::count(theirs.begin(), theirs.end(), '\n') << " against "
                                  << std::count(ours.begin(), ours.end(), '\n') << " entries)";
    }
    // A tree that fits in fewer levels would pass without exercising a deep descent, so the depth
    // is checked too. Each test that calls this needs a tag named BY_TYPE with enough entries for
    // three levels.
    int levels = 0;
    std::string error;
    ASSERT_TRUE(mdx->FindTag("BY_TYPE")->tree().Depth(&levels, &error)) << error;
    EXPECT_GE(levels, 3) << when;
  }

  testing::TestOs os_;
  testing::TempDir dir_;
  Engine* engine_ = nullptr;
};

TEST_F(PerlReader, AgreesWithOurWalksThroughEveryKindOfChange) {
  Table* t = d4create(engine_, dir_.win() + "claims.dbf",
                      {{"CL_CLAIM", 'N', 10, 0}, {"CL_TYPE", 'C', 4, 0}, {"CL_SEQ", 'N', 3, 0},
                       {"CL_AMOUNT", 'N', 12, 2}, {"CL_DATE", 'D', 8, 0}, {"CL_NAME", 'C', 20, 0}});
  ASSERT_NE(t, nullptr);
  Index* index = i4create(t, "", {{"BY_TYPE", "STR(CL_CLAIM,10)+CL_TYPE+STR(CL_SEQ,3)", "", false, false},
                                  {"AMOUNT", "CL_AMOUNT", "", false, false},
                                  {"CL_DATE", "CL_DATE", "", false, false},
                                  {"NAME", "UPPER(CL_NAME)", "", false, false}});
  ASSERT_NE(index, nullptr) << error4text(engine_, engine_->error_code);
  std::mt19937 rng(42);
  static const char* kTypes[] = {"MSCP", "FACC", "REFC", "V"};
  // The value ranges are small on purpose of the key mix: names have only 26 * 100 = 2600 forms,
  // so 8000 records must repeat some, and the order of records under equal keys is compared as
  // well.
  auto fill = [&]() {
    f4assignInt(d4field(t, "CL_CLAIM"), static_cast<long>(rng() % 3000));
    f4assign(d4field(t, "CL_TYPE"), kTypes[rng() % 4]);
    f4assignInt(d4field(t, "CL_SEQ"), static_cast<long>(rng() % 5));
    // The draw runs from 0 to 2000000, giving amounts from -10000.00 to 10000.00, so negative keys
    // are covered.
    f4assignDouble(d4field(t, "CL_AMOUNT"), (static_cast<double>(rng() % 2000001) - 1000000) / 100.0);
    // About one date in nine is blank. The others add year, month and day offsets to 19500101:
    // offsets 33, 6 and 14 give 19500101 + 330000 + 600 + 14 = 19830715. Days stop at 28, so every
    // month gets a valid date.
    f4assign(d4field(t, "CL_DATE"), rng() % 9 == 0 ? "        " : std::to_string(19500101 + (rng() % 70) * 10000 + (rng() % 12) * 100 + rng() % 28));
    f4assign(d4field(t, "CL_NAME"), std::string(1, static_cast<char>('a' + rng() % 26)) + std::to_string(rng() % 100));
  };
  for (int i = 0; i < 8000; ++i) {
    ASSERT_EQ(d4appendBlank(t), 0);
    fill();
  }
  // No append or move follows the last filled record, so it is written explicitly before the walks
  // are compared.
  ASSERT_EQ(d4writeLow(t, d4recNoLow(t), 0, 1), 0);
  ExpectSameWalks(index, "after appends");

  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(d4go(t, 1 + static_cast<long>(rng() % 8000)), 0);
    fill();
    // This marks at most 667 records, fewer when a record number is drawn twice.
    if (i % 3 == 0) d4delete(t);
  }
  ASSERT_EQ(d4writeLow(t, d4recNoLow(t), 0, 1), 0);
  ExpectSameWalks(index, "after key changes and deletes");

  // Packing removes the marked records and renumbers those behind them, so the record numbers in
  // every tag have to change too.
  ASSERT_EQ(d4pack(t), 0);
  ExpectSameWalks(index, "after a pack");
  for (int i = 0; i < 500; ++i) {
    ASSERT_EQ(d4appendBlank(t), 0);
    fill();
  }
  ASSERT_EQ(d4reindex(t), 0);
  ExpectSameWalks(index, "after a reindex");
  EXPECT_EQ(i4close(index), 0);
  EXPECT_EQ(d4close(t), 0);
}

TEST_F(PerlReader, StepsOverLeavesEmptiedByChanges) {
  Table* t = d4create(engine_, dir_.win() + "claims.dbf", {{"CL_CLAIM", 'N', 10, 0}, {"CL_TYPE", 'C', 4, 0}});
  ASSERT_NE(t, nullptr);
  Index* index = i4create(t, "", {{"BY_TYPE", "STR(CL_CLAIM,10)+CL_TYPE", "", false, false}});
  ASSERT_NE(index, nullptr);
  // STR pads on the left, so text order equals numeric order and claims 1 to 6000 lie together at
  // the front of the tree.
  for (long i = 1; i <= 12000; ++i) {
    ASSERT_EQ(d4appendBlank(t), 0);
    f4assignInt(d4field(t, "CL_CLAIM"), i);
    f4assign(d4field(t, "CL_TYPE"), "A");
  }
  // Moving the lowest keys to the end empties the leaves at the front.
  for (long i = 1; i <= 6000; ++i) {
    ASSERT_EQ(d4go(t, i), 0);
    // The new claims, 100001 to 106000, sort after the untouched 6001 to 12000, so no moved key
    // lands back among the front leaves.
    f4assignInt(d4field(t, "CL_CLAIM"), 100000 + i);
  }
  ASSERT_EQ(d4writeLow(t, d4recNoLow(t), 0, 1), 0);
  ExpectSameWalks(index, "with emptied leaves");
  EXPECT_EQ(d4close(t), 0);
}

}  // namespace
}  // namespace tabmend::xbase
