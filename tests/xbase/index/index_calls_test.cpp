// The index engine calls on real tables: claim-style tags sought with a
// claim key, kept up to date while records are appended and changed, and
// consistent after pack, reindex and reopening.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "support/temp_dir.h"
#include "support/test_os.h"
#include "xbase/index_calls.h"
#include "xbase/opened_table.h"
#include "xbase/table_calls.h"
#include "xbase/table/table_fixture.h"

namespace tabmend::xbase {
namespace {

std::string ClaimKey(long claim) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%10ld", claim);
  return buffer;
}

const std::vector<TagDefinition> kClaimTags = {
    {"ID_CLAIM", "STR(ID_CLAIM,10)", "", false, false},
    {"BY_TYPE", "STR(ID_CLAIM,10)+ID_TYPE+STR(ID_SEQC,3)", "", false, false},
    {"ID_SEQC", "ID_SEQC", "", false, false},
    {"ID_DATE", "ID_DATE", "", false, false},
};

// The engine as the system sets it up, over a fresh folder.
class IndexCalls : public TableFixture {
 protected:
  std::string Error() const { return error4text(engine_, engine_->error_code); }

  Table* CreateClaims(Index** index) {
    Table* t = d4create(engine_, Path("bsrecid.dbf"),
                        {{"ID_CLAIM", 'N', 10, 0}, {"ID_TYPE", 'C', 4, 0}, {"ID_SEQC", 'N', 3, 0},
                         {"ID_ID", 'C', 20, 0}, {"ID_DATE", 'D', 8, 0}});
    EXPECT_NE(t, nullptr) << Error();
    *index = i4create(t, "", kClaimTags);
    EXPECT_NE(*index, nullptr) << Error();
    return t;
  }

  void Append(Table* t, long claim, const char* type, long seq, const std::string& id,
              const char* date = "20240101") {
    ASSERT_EQ(d4appendBlank(t), 0) << Error();
    ASSERT_EQ(f4assignInt(d4field(t, "ID_CLAIM"), claim), 0);
    ASSERT_EQ(f4assign(d4field(t, "ID_TYPE"), type), 0);
    ASSERT_EQ(f4assignInt(d4field(t, "ID_SEQC"), seq), 0);
    ASSERT_EQ(f4assign(d4field(t, "ID_ID"), id), 0);
    ASSERT_EQ(f4assign(d4field(t, "ID_DATE"), date), 0);
  }

  // The next-sequence rule: the highest sequence among the records a seek
  // and its seekNexts find, plus one.
  long NextSequence(Table* t, const std::string& key) {
    long best = 0;
    for (int rc = d4seek(t, key); rc == 0; rc = d4seekNext(t, key)) {
      best = std::max(best, f4int(d4field(t, "ID_SEQC")));
    }
    return best + 1;
  }

  std::vector<long> WalkRecnos(Table* t) {
    std::vector<long> out;
    for (int rc = d4top(t); rc == 0; rc = d4skip(t, 1)) out.push_back(d4recNoLow(t));
    return out;
  }
};

// The order callers close in: the index first, then the table. A record
// appended or changed just before must still be in the index.
TEST_F(IndexCalls, ClosingTheIndexFirstKeepsThePendingRecord) {
  Index* index = nullptr;
  Table* t = CreateClaims(&index);
  Append(t, 4711, "0B", 1, "first");
  ASSERT_EQ(d4writeLow(t, d4recNoLow(t), 0, 1), 0);
  Append(t, 4712, "0B", 1, "appended last");
  ASSERT_EQ(i4close(index), 0) << Error();
  ASSERT_EQ(d4close(t), 0) << Error();

  t = d4open(engine_, Path("bsrecid.dbf"));
  ASSERT_NE(t, nullptr) << Error();
  index = i4open(t, Path("bsrecid.mdx"));
  ASSERT_NE(index, nullptr) << Error();
  ASSERT_EQ(d4tagSelectP(t, d4tag(t, "BY_TYPE")), 0);
  ASSERT_EQ(d4seek(t, ClaimKey(4712) + "0B"), 0);
  EXPECT_EQ(f4str(d4field(t, "ID_ID")).substr(0, 13), "appended last");

  // A key changed just before the index is closed.
  ASSERT_EQ(f4assignInt(d4field(t, "ID_CLAIM"), 4800), 0);
  ASSERT_EQ(i4close(index), 0) << Error();
  ASSERT_EQ(d4close(t), 0) << Error();
  t = d4open(engine_, Path("bsrecid.dbf"));
  index = i4open(t, Path("bsrecid.mdx"));
  ASSERT_NE(index, nullptr) << Error();
  ASSERT_EQ(d4tagSelectP(t, d4tag(t, "ID_CLAIM")), 0);
  EXPECT_EQ(d4seek(t, ClaimKey(4800)), 0);
  EXPECT_NE(d4seek(t, ClaimKey(4712)), 0);
  i4close(index);
  d4close(t);
}

TEST_F(IndexCalls, SeeksFindRecordsAppendedInTheSameOperation) {
  Index* index = nullptr;
  Table* t = CreateClaims(&index);
  ASSERT_TRUE(t && index);
  Tag* by_type = d4tag(t, "by_type");
  ASSERT_NE(by_type, nullptr);
  ASSERT_EQ(d4tagSelectP(t, by_type), 0);
  const std::string key = ClaimKey(4711) + "MSCP";
  EXPECT_EQ(d4seek(t, key), r4after);  // empty table
  for (int i = 0; i < 5; ++i) {
    long seq = NextSequence(t, key);
    EXPECT_EQ(seq, i + 1);
    Append(t, 4711, "MSCP", seq, "X" + std::to_string(i));
    Append(t, 4712, "MSCP", 1, "other");
    Append(t, 471, "MSCP", 1, "shorter claim");
  }
  // Without writing the current record first, the seek would miss it.
  Append(t, 4711, "FACC", 1, "facility");
  ASSERT_EQ(d4seek(t, ClaimKey(4711) + "FACC"), 0);
  EXPECT_EQ(f4str(d4field(t, "ID_ID")), "facility            ");

  // A deleted record is still found.
  ASSERT_EQ(d4seek(t, key), 0);
  ASSERT_EQ(d4delete(t), 0);
  std::vector<long> seqs;
  for (int rc = d4seek(t, key); rc == 0; rc = d4seekNext(t, key)) {
    seqs.push_back(f4int(d4field(t, "ID_SEQC")));
  }
  EXPECT_EQ(seqs, (std::vector<long>{1, 2, 3, 4, 5}));
  std::vector<long> claim_recs;
  for (int rc = d4seek(t, ClaimKey(4711)); rc == 0; rc = d4seekNext(t, ClaimKey(4711))) {
    claim_recs.push_back(d4recNoLow(t));
  }
  EXPECT_EQ(claim_recs, (std::vector<long>{16, 1, 4, 7, 10, 13}));  // FACC before MSCP

  // Numeric and date tags convert the text.
  ASSERT_EQ(d4tagSelectP(t, d4tag(t, "ID_SEQC")), 0);
  ASSERT_EQ(d4seek(t, "3"), 0);
  EXPECT_EQ(d4recNoLow(t), 7);
  ASSERT_EQ(d4tagSelectP(t, d4tag(t, "ID_DATE")), 0);
  ASSERT_EQ(d4seek(t, "20240101"), 0);
  EXPECT_EQ(d4recNoLow(t), 1);
  EXPECT_EQ(d4seek(t, "20240102"), r4after);
  EXPECT_TRUE(d4seek(t, "not a date") != 0);

  EXPECT_EQ(i4close(index), 0);
  EXPECT_EQ(d4close(t), 0);

  // Reopened: the same order, and the production-index flag is set.
  std::ifstream dbf(dir_.at("bsrecid.dbf"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(dbf)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 32u);
  EXPECT_EQ(bytes[28], 1);
  t = d4open(engine_, Path("bsrecid.dbf"));
  ASSERT_NE(t, nullptr) << Error();
  index = i4open(t, Path("BSRECID.MDX"));
  ASSERT_NE(index, nullptr) << Error();
  ASSERT_EQ(d4tagSelectP(t, i4tag(index, "BY_TYPE")), 0);
  std::vector<long> walk = WalkRecnos(t);
  ASSERT_EQ(walk.size(), 16u);
  EXPECT_EQ(walk.front(), 3);   // claim 471 sorts first: its key has more leading blanks
  EXPECT_EQ(NextSequence(t, key), 6);
  EXPECT_EQ(i4tag(index, "NOSUCH"), nullptr);
  EXPECT_EQ(engine_->error_code, e4tagName);
  code4errorCode(engine_, 0);
  EXPECT_EQ(i4close(index), 0);
  EXPECT_EQ(d4close(t), 0);
}

TEST_F(IndexCalls, KeyChangesMoveRecordsAndWalksFollowTheTag) {
  Index* index = nullptr;
  Table* t = CreateClaims(&index);
  ASSERT_TRUE(t && index);
  for (long c = 20; c >= 1; --c) Append(t, c * 7 % 23, "A", 1, "");
  ASSERT_EQ(d4tagSelectP(t, d4tag(t, "ID_CLAIM")), 0);
  std::vector<long> claims;
  for (int rc = d4top(t); rc == 0; rc = d4skip(t, 1)) claims.push_back(f4int(d4field(t, "ID_CLAIM")));
  EXPECT_TRUE(std::is_sorted(claims.begin(), claims.end()));
  EXPECT_EQ(claims.size(), 20u);
  // Change a key while positioned by the tag, then seek for the new value.
  ASSERT_EQ(d4seek(t, ClaimKey(claims[3])), 0);
  long rec = d4recNoLow(t);
  ASSERT_EQ(f4assignInt(d4field(t, "ID_CLAIM"), 999), 0);
  EXPECT_EQ(d4seek(t, ClaimKey(claims[3])), r4after);
  ASSERT_EQ(d4seek(t, ClaimKey(999)), 0);
  EXPECT_EQ(d4recNoLow(t), rec);
  EXPECT_EQ(d4skip(t, 1), r4eof);
  // d4top in record order again after deselecting.
  ASSERT_EQ(d4tagSelectP(t, nullptr), 0);
  ASSERT_EQ(d4top(t), 0);
  EXPECT_EQ(d4recNoLow(t), 1);
  EXPECT_EQ(d4close(t), 0);  // the table closes its index too
}

TEST_F(IndexCalls, PackAndReindexLeaveTagsConsistent) {
  Index* index = nullptr;
  Table* t = CreateClaims(&index);
  ASSERT_TRUE(t && index);
  for (long i = 1; i <= 3000; ++i) Append(t, (i * 37) % 1000, i % 2 ? "A" : "B", i % 7, "");
  ASSERT_EQ(d4tagSelectP(t, d4tag(t, "BY_TYPE")), 0);
  for (int rc = d4top(t); rc == 0; rc = d4skip(t, 1)) {
    if (f4int(d4field(t, "ID_SEQC")) == 0) {
      ASSERT_EQ(d4delete(t), 0);
    }
  }
  ASSERT_EQ(d4pack(t), 0) << Error();
  EXPECT_EQ(d4recCount(t), 3000 - 3000 / 7);
  auto check = [&](const char* when) {
    std::vector<std::string> keys;
    for (int rc = d4top(t); rc == 0; rc = d4skip(t, 1)) {
      EXPECT_NE(f4int(d4field(t, "ID_SEQC")), 0);
      keys.push_back(ClaimKey(f4int(d4field(t, "ID_CLAIM"))) + f4str(d4field(t, "ID_TYPE")));
    }
    EXPECT_EQ(keys.size(), static_cast<std::size_t>(d4recCount(t))) << when;
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << when;
  };
  check("after pack");
  ASSERT_EQ(d4reindex(t), 0) << Error();
  check("after reindex");
  ASSERT_EQ(d4seek(t, ClaimKey(37) + "A"), 0);
  EXPECT_EQ(i4close(index), 0);
  EXPECT_EQ(d4close(t), 0);
}

TEST_F(IndexCalls, ReindexRepairsADamagedTree) {
  Index* index = nullptr;
  Table* t = CreateClaims(&index);
  ASSERT_TRUE(t && index);
  for (long i = 1; i <= 500; ++i) Append(t, i, "A", 1, "");
  EXPECT_EQ(i4close(index), 0);
  EXPECT_EQ(d4close(t), 0);
  // Scramble the keys in the first leaf of the first tag (its header is at
  // page 4, its first leaf at page 6).
  {
    std::fstream f(dir_.at("bsrecid.mdx"), std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(6 * 512 + 12);
    f.write("ZZZZZZZZZZ", 10);
  }
  t = d4open(engine_, Path("bsrecid.dbf"));
  ASSERT_NE(t, nullptr);
  index = i4open(t, Path("bsrecid.mdx"));
  ASSERT_NE(index, nullptr) << Error();
  ASSERT_EQ(d4tagSelectP(t, d4tag(t, "ID_CLAIM")), 0);
  EXPECT_NE(d4seek(t, ClaimKey(1)), 0);  // the damaged key hides record 1
  ASSERT_EQ(d4reindex(t), 0) << Error();
  ASSERT_EQ(d4seek(t, ClaimKey(1)), 0);
  EXPECT_EQ(d4recNoLow(t), 1);
  std::vector<long> walk;
  for (int rc = d4top(t); rc == 0; rc = d4skip(t, 1)) walk.push_back(d4recNoLow(t));
  std::vector<long> want(500);
  for (long i = 0; i < 500; ++i) want[static_cast<std::size_t>(i)] = i + 1;
  EXPECT_EQ(walk, want);
  EXPECT_EQ(d4close(t), 0);
}

TEST_F(IndexCalls, OpenFailsCleanlyOnBadIndexes) {
  Index* index = nullptr;
  Table* t = CreateClaims(&index);
  ASSERT_TRUE(t && index);
  EXPECT_EQ(i4close(index), 0);
  EXPECT_EQ(i4open(t, Path("missing.mdx")), nullptr);
  EXPECT_EQ(engine_->error_code, e4index);
  code4errorCode(engine_, 0);
  // An expression the evaluator cannot read: the tag header holds it at 24.
  {
    std::fstream f(dir_.at("bsrecid.mdx"), std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(4 * 512 + 24);
    f.write("STR(ID_CLAIM,10", 16);
  }
  EXPECT_EQ(i4open(t, Path("bsrecid.mdx")), nullptr);
  EXPECT_EQ(engine_->error_code, e4expression);
  EXPECT_NE(Error().find("cannot read the expression 'STR(ID_CLAIM,10': missing ) after the "
                         "arguments of STR at position 16"),
            std::string::npos)
      << Error();
  code4errorCode(engine_, 0);
  EXPECT_EQ(d4tag(t, "ID_CLAIM"), nullptr);
  EXPECT_EQ(d4seek(t, "x"), e4order);
  code4errorCode(engine_, 0);
  EXPECT_EQ(d4close(t), 0);
}

TEST_F(IndexCalls, FileFaultsAnswerErrors) {
  Index* index = nullptr;
  Table* t = CreateClaims(&index);
  ASSERT_TRUE(t && index);
  for (long i = 1; i <= 2000; ++i) Append(t, i, "A", 1, "");
  ASSERT_EQ(d4tagSelectP(t, d4tag(t, "BY_TYPE")), 0);
  // Rebuilding needs to empty and rewrite the file.
  os_.FailNth(testing::Op::kTruncate, 1);
  EXPECT_EQ(d4reindex(t), e4index);
  code4errorCode(engine_, 0);
  ASSERT_EQ(d4reindex(t), 0) << Error();
  os_.FailNth(testing::Op::kWrite, 1);
  EXPECT_EQ(d4reindex(t), e4index);
  code4errorCode(engine_, 0);
  ASSERT_EQ(d4reindex(t), 0) << Error();
  EXPECT_EQ(i4close(index), 0);

  // Not writable: the index opens to be read, and a change it cannot follow
  // is refused.
  os_.FailNth(testing::Op::kOpenFile, 1);
  index = i4open(t, Path("bsrecid.mdx"));
  ASSERT_NE(index, nullptr) << Error();
  EXPECT_TRUE(i4file(index)->read_only());
  ASSERT_EQ(d4tagSelectP(t, i4tag(index, "BY_TYPE")), 0);
  ASSERT_EQ(d4seek(t, ClaimKey(7)), 0);
  ASSERT_EQ(d4appendBlank(t), 0);
  EXPECT_EQ(d4writeLow(t, d4recNoLow(t), 0, 1), e4index);
  code4errorCode(engine_, 0);
  // Closing tries the pending record once more and says that it failed.
  EXPECT_EQ(i4close(index), e4index);
  code4errorCode(engine_, 0);
  index = i4open(t, Path("bsrecid.mdx"));
  ASSERT_NE(index, nullptr) << Error();
  // A block that cannot be read stops the walk with an error, not a crash.
  ASSERT_EQ(d4tagSelectP(t, i4tag(index, "BY_TYPE")), 0);
  os_.FailNth(testing::Op::kRead, 3);
  int rc = d4top(t);
  for (int i = 0; rc == 0 && i < 5000; ++i) rc = d4skip(t, 1);
  EXPECT_LT(rc, 0);
  code4errorCode(engine_, 0);
  // The refused record was still pending; it went in with the next move.
  std::vector<long> walk = WalkRecnos(t);
  EXPECT_EQ(walk.size(), 2001u);
  EXPECT_EQ(d4close(t), 0);
}

// The index closes before the table it follows, a changed record still
// pending when the scope ends reaches both, and the engine's error does not
// outlast the scope.
// What asks the system to put files on disk: creating a table and its
// index, and closing, packing or reindexing a table that was written to,
// while the instance makes its writes durable; never a table that was only
// read; and nothing at all while the caller keeps its files durable its own
// way (code4durableFlush 0).
TEST_F(IndexCalls, SystemFlushesFollowWhatWasWrittenAndTheSetting) {
  using testing::Op;
  enum Step { kCreate, kFill, kRead, kPack, kReindex };
  const struct {
    Step step;
    int flushes;  // on the table's files while durable (the create: both headers,
                  // the index, and the .dbf again at close for its index flag)
  } steps[] = {{kCreate, 4}, {kFill, 2}, {kRead, 0}, {kPack, 2}, {kReindex, 1}};
  EXPECT_EQ(code4durableFlush(engine_, 1), 1);  // the default
  for (const int durable : {1, 0}) {
    code4durableFlush(engine_, durable);
    const std::string name = durable ? "durable" : "nosync";
    os_.FailNth(Op::kFlush, 0, [&](const std::string& path) { return path.find(name) != std::string::npos; });
    for (const auto& [step, flushes] : steps) {
      SCOPED_TRACE("step " + std::to_string(step) + ", durable " + std::to_string(durable));
      const int before = os_.Calls(Op::kFlush);
      if (step == kCreate) {
        Table* t = d4create(engine_, Path(name + ".dbf"), {{"ID", 'C', 6, 0}, {"NOTE", 'M', 10, 0}});
        ASSERT_NE(t, nullptr) << Error();
        ASSERT_NE(i4create(t, "", {{"ID", "ID", "", false, false}}), nullptr) << Error();
        EXPECT_EQ(d4close(t), 0);
      } else {
        OpenedTable t(engine_);
        ASSERT_TRUE(t.Open(Path(name + ".dbf"), Path(name + ".mdx"))) << Error();
        Table* table = t.table();
        switch (step) {
          case kFill:
            for (int i = 0; i < 3; ++i) {
              ASSERT_EQ(d4appendBlank(table), 0);
              ASSERT_EQ(f4assign(d4field(table, "ID"), std::to_string(i)), 0);
              ASSERT_EQ(f4memoAssign(d4field(table, "NOTE"), "memo"), 0);
              if (i == 1) {
                ASSERT_EQ(d4delete(table), 0);
              }
            }
            break;
          case kRead:
            for (int rc = d4top(table); rc == r4success; rc = d4skip(table, 1)) f4memoStr(d4field(table, "NOTE"));
            break;
          case kPack: ASSERT_EQ(d4pack(table), 0) << Error(); break;
          case kReindex: ASSERT_EQ(d4reindex(table), 0) << Error(); break;
          case kCreate: break;
        }
        EXPECT_TRUE(t.Close()) << Error();
      }
      EXPECT_EQ(os_.Calls(Op::kFlush) - before, durable ? flushes : 0);
    }
  }
  EXPECT_EQ(code4durableFlush(engine_, 1), 0);
  // The records are all there either way.
  for (const char* name : {"durable", "nosync"}) {
    OpenedTable t(engine_);
    ASSERT_TRUE(t.Open(Path(std::string(name) + ".dbf"), Path(std::string(name) + ".mdx"))) << Error();
    EXPECT_EQ(d4recCount(t.table()), 2) << name;
  }
}

TEST_F(IndexCalls, OpenedTableClosesTheIndexFirst) {
  Index* index = nullptr;
  Table* t = CreateClaims(&index);
  Append(t, 4711, "0A", 1, "a");
  Append(t, 4712, "0A", 1, "b");
  ASSERT_EQ(i4close(index), 0) << Error();
  ASSERT_EQ(d4close(t), 0) << Error();
  {
    OpenedTable opened(engine_);
    ASSERT_TRUE(opened.Open(Path("bsrecid.dbf"), Path("bsrecid.mdx"))) << Error();
    ASSERT_EQ(d4go(opened.table(), 1), 0);
    ASSERT_EQ(f4assignInt(d4field(opened.table(), "ID_CLAIM"), 999), 0);
    EXPECT_EQ(d4field(opened.table(), "NO_FIELD"), nullptr);
    EXPECT_NE(engine_->error_code, 0);
  }
  EXPECT_EQ(engine_->error_code, 0);

  OpenedTable again(engine_);
  EXPECT_FALSE(again.Open(Path("bsrecid.dbf"), Path("none.mdx")));
  ASSERT_NE(again.table(), nullptr);  // the table stays open until Close
  EXPECT_TRUE(again.OpenIndex(Path("bsrecid.mdx"))) << Error();
  ASSERT_EQ(d4tagSelectP(again.table(), d4tag(again.table(), "ID_CLAIM")), 0);
  EXPECT_EQ(d4seek(again.table(), ClaimKey(999)), 0);
  EXPECT_EQ(d4recNoLow(again.table()), 1);
  EXPECT_TRUE(again.Close());
  EXPECT_EQ(again.table(), nullptr);
  EXPECT_TRUE(again.Close());  // nothing left to close
}

}  // namespace
}  // namespace tabmend::xbase
