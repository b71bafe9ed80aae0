/*
 * Checks how claim numbers become fixed-width index keys, how a ConvertTable seeks, numbers and
 * appends records, and that deferring its index upkeep changes nothing a conversion can observe.
 * The ConvertTableTest cases share a small table that SetUp writes anew for each test. The
 * deferral test hands lists of steps to Play, once with the index kept and once with its upkeep
 * deferred, and compares what was found and the bytes of the closed files. In each test the tables
 * are closed or out of scope before code4initUndo ends the engine they use.
 */
#include <gtest/gtest.h>

#include <vector>

#include "context/engine_instance.h"
#include "convert/claim_key.h"
#include "convert/convert_table.h"
#include "support/installation.h"
#include "tables.h"

namespace tabmend::convert {
namespace {

using testing::Installation;
using testing::MakeTable;

// The key has to match the index expression STR(CLAIM,10): right-aligned in ten characters, so
// that character order is numeric order. 2147483648 is one more than a signed 32-bit integer
// holds.
TEST(ClaimKeyTest, RightAlignsTenDigitsAndBeyondThirtyTwoBits) {
  EXPECT_EQ(ClaimKey(4711), "      4711");
  EXPECT_EQ(ClaimKey(2147483648LL), "2147483648");
  EXPECT_EQ(ClaimKey(9999999999LL), "9999999999");
}

// Decimals pass only when they are all zeros: "12.000" reads as 12, while "12.5" is refused and
// not rounded. Blanks are refused too, not read as claim 0, and eleven digits against a width of
// 10 fail instead of losing their last digit.
TEST(ClaimKeyTest, ReadsOnlyWholeNumbersThatFitTheField) {
  struct Case {
    const char* text;
    int width;
    bool ok;
    ClaimNumber value;
  } cases[] = {
      {"      4711", 10, true, 4711},
      {"9999999999", 10, true, 9999999999LL},
      {"2147483648", 10, true, 2147483648LL},
      {"   12.000", 9, true, 12},
      {"          ", 10, false, 0},
      {"  -12", 5, false, 0},
      {" 12.5", 5, false, 0},
      {"12 34", 5, false, 0},
      {"1e5", 3, false, 0},
      {"12345678901", 10, false, 0},
  };
  for (const Case& c : cases) {
    // The value is compared only after a successful read, so the test leaves open what a refused
    // text does to it.
    ClaimNumber value = -1;
    EXPECT_EQ(ParseClaimNumber(c.text, c.width, &value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

struct ConvertTableTest : ::testing::Test {
  Installation in;
  xbase::Engine* engine = nullptr;
  std::string folder;

  void SetUp() override {
    ASSERT_TRUE(context::OpenEngine(in.call));
    engine = in.state.EngineHandle;
    folder = in.state.dirs.DataDir;
    // Records 1 and 2 share the key "9999999999AA", and record 1 is marked deleted. Record 3
    // follows them under type AB, and record 4 sorts before all of them because claim 12 is padded
    // with blanks on the left.
    ASSERT_TRUE(MakeTable(engine, folder + "rel",
                          {{"CLAIM", 'N', 10}, {"TYPE", 'C', 2}, {"SEQ", 'N', 3}, {"TEXT", 'C', 8}},
                          {{"BY_TYPE", "STR(CLAIM,10)+TYPE"}},
                          {{{{"CLAIM", "9999999999"}, {"TYPE", "AA"}, {"SEQ", "4"}, {"TEXT", "gone"}}, true},
                           {{{"CLAIM", "9999999999"}, {"TYPE", "AA"}, {"SEQ", "2"}, {"TEXT", "live"}}},
                           {{{"CLAIM", "9999999999"}, {"TYPE", "AB"}, {"SEQ", "9"}}},
                           {{{"CLAIM", "12"}, {"TYPE", "AA"}, {"SEQ", "1"}}}}));
  }
  void TearDown() override { xbase::code4initUndo(engine); }
};

TEST_F(ConvertTableTest, SeeksPassOverDeletedRecordsWhenAsked) {
  ConvertTable rel(in.call);
  ASSERT_TRUE(rel.Open(folder, "rel", "BY_TYPE"));
  xbase::Field* text = rel.Required("TEXT");
  const std::string prefix = ClaimKey(9999999999LL) + "AA";
  // Deleted record 1 has the same key, so the seek must step on to record 2 to find "live".
  ASSERT_EQ(rel.Seek(prefix, true), SeekAnswer::kFound);
  EXPECT_EQ(Text(text), "live");
  // The next key in the tag is "9999999999AB", which no longer starts with the prefix, so the
  // search ends there.
  EXPECT_EQ(rel.SeekNext(prefix, true), SeekAnswer::kNone);
  // Claim 13 would stand between the keys of 12 and 9999999999. Landing on a larger key is a plain
  // "none", and ok() stays true afterwards.
  EXPECT_EQ(rel.Seek(ClaimKey(13) + "AA", true), SeekAnswer::kNone);
  EXPECT_TRUE(rel.ok());
  EXPECT_TRUE(rel.Close());
}

TEST_F(ConvertTableTest, NextSequenceCountsEveryRecordOfTheClaimAndType) {
  ConvertTable rel(in.call);
  ASSERT_TRUE(rel.Open(folder, "rel", "BY_TYPE"));
  xbase::Field* seq = rel.Required("SEQ");
  long next = 0;
  // The highest SEQ under this prefix is 4, from the deleted record, so the answer is 5. The 9 of
  // record 3 belongs to type AB and does not count.
  ASSERT_TRUE(rel.NextSequence(ClaimKey(9999999999LL) + "AA", seq, &next));
  EXPECT_EQ(next, 5);  // the deleted record's 4 is not given again
  // No record has claim 12 with type AB yet, so numbering starts at 1.
  ASSERT_TRUE(rel.NextSequence(ClaimKey(12) + "AB", seq, &next));
  EXPECT_EQ(next, 1);

  // Append comes first, then the fields, then Write. The next call must see the new record at once
  // and answer 2, although the table has not been closed in between.
  ASSERT_TRUE(rel.Append());
  ASSERT_TRUE(AssignClaimNumber(rel.Required("CLAIM"), 12));
  ASSERT_TRUE(SetText(rel.Required("TYPE"), "AB"));
  ASSERT_TRUE(SetNumber(seq, 1));
  ASSERT_TRUE(rel.Write());
  ASSERT_TRUE(rel.NextSequence(ClaimKey(12) + "AB", seq, &next));
  EXPECT_EQ(next, 2);
  EXPECT_TRUE(rel.Close());
}

TEST_F(ConvertTableTest, MissingFieldsAndTablesAreAnswersNotCrashes) {
  ConvertTable rel(in.call);
  ASSERT_TRUE(rel.Open(folder, "rel"));
  // Optional answers null without failing the table, and the field helpers accept that null: text
  // reads as empty, a number as 0, and SetText answers false. Code can thus handle older
  // structures without testing each field.
  xbase::Field* old_field = rel.Optional("NOSUCH");
  EXPECT_EQ(old_field, nullptr);
  EXPECT_EQ(Text(old_field), "");
  EXPECT_EQ(Number(old_field), 0);
  EXPECT_FALSE(SetText(old_field, "x"));
  EXPECT_TRUE(rel.ok());
  // Required on the same missing name makes ok() false for the table, yet leaves no error code
  // standing in the engine.
  EXPECT_EQ(rel.Required("NOSUCH"), nullptr);
  EXPECT_FALSE(rel.ok());
  EXPECT_EQ(engine->error_code, 0);

  ConvertTable missing(in.call);
  EXPECT_FALSE(missing.Open(folder, "nosuch"));
  ConvertTable bad_tag(in.call);
  EXPECT_FALSE(bad_tag.Open(folder, "rel", "NOTAG"));
}


// A conversion's use of a related table, played once with the index kept up
// to date and once with its upkeep deferred: every seek must find the same
// records, and the files must come out the same.
struct Step {
  // One struct serves all kinds: kWalk uses none of the other members, the rest start from the
  // claim.
  enum Kind { kAppend, kSeek, kWalk, kChange } kind;
  ClaimNumber claim = 0;
  const char* type = "";  // kSeek: nullptr seeks by the claim key alone
  long seq = 0;  // kAppend: the sequence; kSeek with seq 1: the first 3 characters only
  // kChange: the first live record of the claim and type takes `seq`, or
  // with `to_type` that type as well (its key changes).
  const char* to_type = nullptr;
};

// Appends and successful changes add nothing to `seen`, so an index into it counts only seeks,
// walks and changes that found no record.
struct Played {
  std::vector<std::string> seen;  // what each seek and walk found, then the tag order after closing
  std::string dbf, mdx;
};

// Each call builds its own Installation, so two plays start from the same table. The checks are
// EXPECT because ASSERT can only be used in functions returning void.
Played Play(const std::vector<Step>& steps, bool defer, bool reindex) {
  Played out;
  Installation in;
  EXPECT_TRUE(context::OpenEngine(in.call));
  xbase::Engine* engine = in.state.EngineHandle;
  const std::string folder = in.state.dirs.DataDir;
  EXPECT_TRUE(MakeTable(engine, folder + "rel",
                        {{"CLAIM", 'N', 10}, {"TYPE", 'C', 2}, {"SEQ", 'N', 4}},
                        {{"BY_TYPE", "STR(CLAIM,10)+TYPE"}, {"BY_SEQ", "STR(SEQ,4)"}},
                        {{{{"CLAIM", "9999999999"}, {"TYPE", "AA"}, {"SEQ", "4"}}, true},
                         {{{"CLAIM", "9999999999"}, {"TYPE", "AA"}, {"SEQ", "2"}}},
                         {{{"CLAIM", "12"}, {"TYPE", "AA"}, {"SEQ", "1"}}}}));
  // Gives "3:AA1" for record 3, type AA, sequence 1. The record number shows a wrong order even
  // among equal keys.
  const auto record = [](ConvertTable& t) {
    return std::to_string(xbase::d4recNoLow(t.table())) + ":" + Text(t.Required("TYPE")) +
           Text(t.Required("SEQ"));
  };
  {
    ConvertTable rel(in.call);
    EXPECT_TRUE(rel.Open(folder, "rel", "BY_TYPE"));
    // Deferral is asked for after Open and before the first step, so every append and change of
    // the script runs under it.
    if (defer) {
      EXPECT_TRUE(rel.DeferIndexUpkeep(kClaimKeyWidth));
    }
    for (const Step& s : steps) {
      std::string line;
      bool error = false;
      switch (s.kind) {
        case Step::kAppend:
          EXPECT_TRUE(rel.Append() && AssignClaimNumber(rel.Required("CLAIM"), s.claim) &&
                      SetText(rel.Required("TYPE"), s.type) && SetNumber(rel.Required("SEQ"), s.seq) &&
                      rel.Write());
          continue;
        case Step::kSeek: {
          std::string prefix = ClaimKey(s.claim) + (s.type == nullptr ? "" : s.type);
          // For claim 13 this leaves three blanks, with which every claim of up to seven digits
          // begins. Such a seek runs across several claims.
          if (s.seq == 1) prefix.resize(3);
          for (SeekAnswer at = rel.Seek(prefix, true); at != SeekAnswer::kNone; at = rel.SeekNext(prefix, true)) {
            // Without this exit an error would be taken for a found record, and the loop would go
            // on waiting for kNone.
            if (at == SeekAnswer::kError) {
              line += " error";
              break;
            }
            line += " " + record(rel);
          }
          break;
        }
        case Step::kChange:
          // The seek also places the table on the record that the lines below change. A success
          // skips the push with `continue`; only the miss leaves a line in `seen`.
          if (rel.Seek(ClaimKey(s.claim) + s.type, true) != SeekAnswer::kFound) {
            line = "nothing to change";
            break;
          }
          EXPECT_TRUE(SetNumber(rel.Required("SEQ"), s.seq) &&
                      (s.to_type == nullptr || SetText(rel.Required("TYPE"), s.to_type)) && rel.Write());
          continue;
        case Step::kWalk:
          // The loop ends alike at the end of the table and on a failure, so `error` has to be
          // looked at afterwards.
          for (bool on = rel.Top(&error); on; on = rel.Skip(&error)) line += " " + record(rel);
          if (error) line += " error";
          break;
      }
      out.seen.push_back(line);
    }
    // Without the rebuild, Close alone must see to it that keys held back reach the index file.
    if (reindex) {
      EXPECT_TRUE(rel.Reindex());
    }
    EXPECT_TRUE(rel.Close());
  }
  // Whatever the way out, the index holds every record.
  for (const char* tag : {"BY_TYPE", "BY_SEQ"}) {
    // A fresh object without deferral reads the order from the files alone.
    ConvertTable rel(in.call);
    EXPECT_TRUE(rel.Open(folder, "rel", tag));
    std::string line = tag;
    bool error = false;
    for (bool on = rel.Top(&error); on; on = rel.Skip(&error)) line += " " + record(rel);
    out.seen.push_back(line);
    EXPECT_TRUE(rel.Close());
  }
  // The engine is shut down before the files are read, so nothing it still buffers can be missed.
  xbase::code4initUndo(engine);
  out.dbf = in.Read("data/rel.dbf");
  out.mdx = in.Read("data/rel.mdx");
  return out;
}

TEST(DeferredIndexUpkeepTest, SeeksAndFilesAreThoseOfAKeptIndex) {
  using S = Step;
  std::vector<Step> many;  // more appended keys for one claim than the list holds
  // Sequences 1 to 4200 all share one key, and the seek after them must return every one in the
  // same order as the kept index.
  for (long i = 1; i <= 4200; ++i) many.push_back({S::kAppend, 77, "AA", i});
  many.push_back({S::kSeek, 77, "AA"});
  many.push_back({S::kAppend, 78, "AA", 1});
  many.push_back({S::kSeek, 78, nullptr});
  const struct {
    const char* name;
    std::vector<Step> steps;
  } scripts[] = {
      {"forward through the claims",
       {{S::kSeek, 12, "AA"}, {S::kAppend, 12, "AA", 2}, {S::kSeek, 12, "AA"}, {S::kAppend, 12, "AB", 1},
        {S::kSeek, 12, nullptr}, {S::kSeek, 13, "AA"}, {S::kAppend, 13, "AA", 1}, {S::kAppend, 13, "AA", 2},
        {S::kSeek, 13, "AA"}, {S::kAppend, 9999999999LL, "AA", 5}, {S::kSeek, 9999999999LL, "AA"},
        {S::kSeek, 9999999999LL, "AB"}}},
      {"back to a claim already passed",
       {{S::kAppend, 12, "AA", 2}, {S::kSeek, 500, "AA"}, {S::kAppend, 500, "AA", 1}, {S::kSeek, 12, "AA"},
        {S::kAppend, 12, "AA", 3}, {S::kSeek, 12, "AA"}, {S::kSeek, 500, nullptr}}},
      {"back, before anything was let go",
       {{S::kAppend, 500, "AA", 1}, {S::kSeek, 12, "AA"}, {S::kSeek, 500, "AA"}}},
      {"a prefix shorter than the claim key",
       {{S::kSeek, 12, "AA"}, {S::kAppend, 12, "AA", 2}, {S::kSeek, 13, "AA"}, {S::kSeek, 13, nullptr, 1},
        {S::kSeek, 0, nullptr, 1}}},
      {"a walk in tag order after appends",
       {{S::kSeek, 12, "AA"}, {S::kAppend, 12, "AB", 7}, {S::kWalk}, {S::kAppend, 13, "AA", 1},
        {S::kSeek, 13, "AA"}}},
      {"one claim with many records", many},
      {"changes that keep the key and one that does not",
       {{S::kChange, 12, "AA", 8}, {S::kAppend, 12, "AA", 2}, {S::kSeek, 12, "AA"}, {S::kAppend, 12, "AB", 1},
        {S::kChange, 12, "AB", 9}, {S::kSeek, 12, nullptr}, {S::kChange, 9999999999LL, "AA", 3},
        {S::kSeek, 9999999999LL, "AA"}, {S::kChange, 9999999999LL, "AA", 3, "AC"},
        {S::kSeek, 9999999999LL, "AA"}, {S::kSeek, 9999999999LL, "AC"}, {S::kAppend, 9999999999LL, "AD", 1},
        {S::kChange, 9999999999LL, "AD", 2, "AE"}, {S::kSeek, 9999999999LL, nullptr}}},
      {"a change to an appended record's key",
       {{S::kAppend, 12, "AB", 1}, {S::kChange, 12, "AB", 2, "AC"}, {S::kSeek, 12, "AB"}, {S::kSeek, 12, "AC"},
        {S::kSeek, 13, nullptr}}},
  };
  for (const auto& script : scripts) {
    // Each script is played four times: kept and deferred, with and without a rebuild.
    for (const bool reindex : {true, false}) {
      SCOPED_TRACE(std::string(script.name) + (reindex ? ", reindexed" : ", closed without a reindex"));
      const Played kept = Play(script.steps, false, reindex);
      const Played deferred = Play(script.steps, true, reindex);
      EXPECT_EQ(deferred.seen, kept.seen);
      EXPECT_EQ(deferred.dbf, kept.dbf);
      // A kept index closed without a rebuild holds its trees as they grew.
      if (reindex) {
        EXPECT_TRUE(deferred.mdx == kept.mdx);
      }
    }
  }
  // The scripts find what they append.
  const Played forward = Play(scripts[0].steps, true, true);
  EXPECT_EQ(forward.seen[1], " 3:AA1 4:AA2");
  EXPECT_EQ(forward.seen[4], " 6:AA1 7:AA2");
}

TEST(DeferredIndexUpkeepTest, AUniqueTagKeepsItsIndexUpToDate) {
  Installation in;
  ASSERT_TRUE(context::OpenEngine(in.call));
  const std::string folder = in.state.dirs.DataDir;
  // The `true` in the second tag makes it unique, and two records of one type would clash in it.
  ASSERT_TRUE(MakeTable(in.state.EngineHandle, folder + "rel", {{"CLAIM", 'N', 10}, {"TYPE", 'C', 2}},
                        {{"BY_TYPE", "STR(CLAIM,10)+TYPE"}, {"ONE", "TYPE", "", true}}, {}));
  {
    ConvertTable rel(in.call);
    ASSERT_TRUE(rel.Open(folder, "rel", "BY_TYPE"));
    // The call still answers true although the index goes on being kept, so a caller need not
    // treat such a table differently.
    EXPECT_TRUE(rel.DeferIndexUpkeep(kClaimKeyWidth));
    ASSERT_TRUE(rel.Append() && AssignClaimNumber(rel.Required("CLAIM"), 5) &&
                SetText(rel.Required("TYPE"), "AA") && rel.Write());
    // Found by the engine's own seek, which knows only the index.
    EXPECT_EQ(xbase::d4seek(rel.table(), ClaimKey(5) + "AA"), 0);
    EXPECT_TRUE(rel.Close());
  }
  xbase::code4initUndo(in.state.EngineHandle);
}

}  // namespace
}  // namespace tabmend::convert
