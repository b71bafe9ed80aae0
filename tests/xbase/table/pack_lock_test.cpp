// Packing, record locks and what attached indexes are told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table_fixture.h"
#include "xbase/table/dbf_locks.h"

namespace tabmend::xbase {
namespace {

using PackLockTest = TableFixture;

// Records every notification; can be told to refuse.
class RecordingHook final : public RecordHook {
 public:
  // Byte 0 of a record is the deletion flag, so substr(1, 4) takes the first four bytes of the
  // first field, which is NAME in these tables. Record 1 holding "aaaa" is noted as "append 1
  // aaaa".
  bool Appended(std::uint32_t recno, std::string_view record) override {
    events.push_back("append " + std::to_string(recno) + " " + std::string(record.substr(1, 4)));
    return !refuse;
  }
  // Only the names are noted, so a write that touches nothing but the deletion flag shows the same
  // text twice, as in "change 1 Aaaa>Aaaa".
  bool Changed(std::uint32_t recno, std::string_view before, std::string_view after) override {
    events.push_back("change " + std::to_string(recno) + " " + std::string(before.substr(1, 4)) + ">" +
                     std::string(after.substr(1, 4)));
    return !refuse;
  }
  // Answers true even while refuse is set; refusal covers only appends and changes.
  bool Rebuild() override {
    events.push_back("rebuild");
    return true;
  }
  void TableClosing() override { events.push_back("closing"); }

  // Read after the event has been noted, so a refused write is in the list as well.
  bool refuse = false;
  std::vector<std::string> events;
};

// Walks the records in the order given.
class ListOrder final : public RecordOrder {
 public:
  explicit ListOrder(std::vector<std::uint32_t> order) : order_(std::move(order)) {}
  OrderStep First(std::uint32_t* recno) override {
    if (order_.empty()) return OrderStep::kEnd;
    *recno = order_[0];
    return OrderStep::kRecord;
  }
  // Finds the first place where current is listed and gives the number after it: with {3, 1, 2}, 3
  // leads to 1. The last number, or one not listed, ends the walk. Testing i + 1 < size() instead
  // of i < size() - 1 keeps an empty list from wrapping round to a huge bound.
  OrderStep Next(std::uint32_t current, std::uint32_t* recno) override {
    for (std::size_t i = 0; i + 1 < order_.size(); ++i) {
      if (order_[i] == current) {
        *recno = order_[i + 1];
        return OrderStep::kRecord;
      }
    }
    return OrderStep::kEnd;
  }

 private:
  std::vector<std::uint32_t> order_;
};

// The last record is left unwritten in the table's buffer; a later move, unlock, pack or close has
// to write it. The asserts return from this helper only, so a failure here is reported but the
// calling test carries on.
void AppendNames(Table* t, const std::vector<std::string>& names, bool with_memo = false) {
  for (const std::string& n : names) {
    ASSERT_EQ(d4appendBlank(t), 0);
    ASSERT_EQ(f4assign(d4field(t, "NAME"), n), 0);
    if (with_memo) {
      ASSERT_EQ(f4memoAssign(d4field(t, "NOTES"), "memo of " + n), 0);
    }
  }
}

// Uses d4top and d4skip, so it follows whatever order is selected. A deleted record gets a "*"
// after its name. An error code ends the loop just as the end of the table does, and so shows up
// as a short list.
std::vector<std::string> Names(Table* t) {
  std::vector<std::string> out;
  for (int rc = d4top(t); rc == r4success; rc = d4skip(t, 1)) {
    out.push_back(f4str(d4field(t, "NAME")).substr(0, 4) + (d4deleted(t) ? "*" : ""));
  }
  return out;
}

TEST_F(PackLockTest, HooksSeeEveryWriteOnce) {
  Table* t = CreateEveryType();
  RecordingHook hook;
  t->AttachHook(&hook);
  AppendNames(t, {"aaaa", "bbbb"});
  ASSERT_EQ(d4top(t), 0);
  // Both assignments happen in one stay on record 1, and the hook hears of them as a single change
  // from aaaa to Aaaa; the middle value AAAA never reaches it.
  ASSERT_EQ(f4assign(F(t, "NAME"), "AAAA"), 0);
  ASSERT_EQ(f4assign(F(t, "NAME"), "Aaaa"), 0);
  ASSERT_EQ(d4skip(t, 1), 0);
  ASSERT_EQ(d4skip(t, -1), 0);  // unchanged: no notification
  // The deletion is a write of its own, reported before the rebuild that the pack asks for.
  ASSERT_EQ(d4delete(t), 0);
  ASSERT_EQ(d4pack(t), 0);
  ASSERT_EQ(d4close(t), 0);
  EXPECT_EQ(hook.events, (std::vector<std::string>{"append 1 aaaa", "append 2 bbbb", "change 1 aaaa>Aaaa",
                                                   "change 1 Aaaa>Aaaa", "rebuild", "closing"}));
}

TEST_F(PackLockTest, RefusedIndexUpdateStopsTheWrite) {
  Table* t = CreateEveryType();
  RecordingHook hook;
  t->AttachHook(&hook);
  AppendNames(t, {"aaaa"});
  hook.refuse = true;
  // The hook is asked before the append counts: the record count stays 0, and the record stays in
  // the buffer, so the same call succeeds once the hook agrees.
  EXPECT_EQ(d4writeLow(t, 1, 0, 1), e4index);
  EXPECT_EQ(d4recCount(t), 0);
  hook.refuse = false;
  EXPECT_EQ(d4writeLow(t, 1, 0, 1), 0);
  EXPECT_EQ(d4recCount(t), 1);
  // Detached before the close, so no "closing" follows and the last event is still the append.
  t->DetachHook(&hook);
  EXPECT_EQ(d4close(t), 0);
  EXPECT_EQ(hook.events.back(), "append 1 aaaa");
  code4errorCode(engine_, 0);
}

TEST_F(PackLockTest, SelectedOrderDrivesTopAndSkip) {
  Table* t = CreateEveryType();
  AppendNames(t, {"r1..", "r2..", "r3.."});
  ListOrder order({3, 1, 2});
  t->SelectOrder(&order);
  EXPECT_EQ(Names(t), (std::vector<std::string>{"r3..", "r1..", "r2.."}));
  // ListOrder supplies only First and Next, and a step backwards under a selected order is
  // answered with e4order.
  EXPECT_EQ(d4skip(t, -1), e4order);
  code4errorCode(engine_, 0);
  // The table still has three records, but the selected order decides which are seen, so an empty
  // one puts d4top at the end of file. Selecting nullptr returns to record number order.
  ListOrder empty({});
  t->SelectOrder(&empty);
  EXPECT_EQ(d4top(t), r4eof);
  t->SelectOrder(nullptr);
  EXPECT_EQ(Names(t), (std::vector<std::string>{"r1..", "r2..", "r3.."}));
  EXPECT_EQ(d4close(t), 0);
}

TEST_F(PackLockTest, PackRemovesDeletedRecordsAndKeepsMemos) {
  Table* t = CreateEveryType();
  AppendNames(t, {"keep", "drop", "kee2", "drp2", "kee3"}, true);
  for (long r : {2L, 4L}) {
    ASSERT_EQ(d4go(t, r), 0);
    ASSERT_EQ(d4delete(t), 0);
  }
  ASSERT_EQ(d4pack(t), 0);
  EXPECT_EQ(d4recCount(t), 3);
  EXPECT_EQ(Names(t), (std::vector<std::string>{"keep", "kee2", "kee3"}));
  ASSERT_EQ(d4close(t), 0);
  // H is the 32-byte table header, seven 32-byte field descriptors and one terminator byte, 257 in
  // all. R is the record length with its deletion flag.
  const std::size_t H = 32 + 7 * 32 + 1, R = 63;
  const std::string dbf = dir_.ReadFile("every.dbf");
  // 257 + 3 * 63 + 1 = 447 bytes: the file is cut after the kept records, with the 0x1A end mark
  // behind them.
  EXPECT_EQ(dbf.size(), H + 3 * R + 1);
  EXPECT_EQ(dbf.back(), 0x1A);
  // Byte 4 is the low byte of the record count in the header.
  EXPECT_EQ(static_cast<unsigned char>(dbf[4]), 3);

  t = d4open(engine_, Path("every.dbf"));
  // This was record 5 before the pack. Its memo must still be found through the block number that
  // moved along with the record.
  ASSERT_EQ(d4go(t, 3), 0);
  EXPECT_EQ(f4memoStr(F(t, "NOTES")), "memo of kee3");
  // A table whose every record is deleted packs to empty.
  for (int rc = d4top(t); rc == 0; rc = d4skip(t, 1)) ASSERT_EQ(d4delete(t), 0);
  ASSERT_EQ(d4pack(t), 0);
  EXPECT_EQ(d4top(t), r4eof);
  EXPECT_EQ(d4close(t), 0);
  EXPECT_EQ(dir_.ReadFile("every.dbf").size(), H + 1);
}

TEST_F(PackLockTest, RecordLocksAreSeenByAnotherOpener) {
  Table* t = CreateEveryType();
  AppendNames(t, {"one.", "two."});
  // Writes the pending second record and lets go of the append's locks, so that the other opener
  // finds both records and can lock them.
  ASSERT_EQ(d4unlock(t), 0);
  Engine* other_engine = code4initP(os_);  // shared access, as another program
  Table* other = d4open(other_engine, Path("every.dbf"));
  ASSERT_NE(other, nullptr);

  EXPECT_EQ(d4lockInternal(t, 2, 1, 1), 0);
  EXPECT_EQ(d4lockInternal(t, 2, 1, 1), 0);  // held already
  EXPECT_EQ(d4lockInternal(other, 2, 1, 1), r4locked);
  EXPECT_EQ(d4lockInternal(other, 1, 1, 1), 0);
  // A pack needs the whole file, so one record held elsewhere is enough to stop it, even though
  // this opener holds record 2.
  EXPECT_EQ(d4pack(t), r4locked);  // record 1 is the other's
  ASSERT_EQ(d4unlock(other), 0);
  ASSERT_EQ(d4unlock(t), 0);
  EXPECT_EQ(d4lockInternal(other, 2, 1, 1), 0);
  // Record numbers start at 1, so 0 is a parameter error and not a lock conflict.
  EXPECT_EQ(d4lockInternal(t, 0, 1, 1), e4param);
  code4errorCode(engine_, 0);

  // The other opener (shared) sees what this one wrote under its lock, and
  // appends after this one's records.
  ASSERT_EQ(d4unlock(other), 0);
  ASSERT_EQ(d4go(t, 2), 0);
  ASSERT_EQ(d4lockInternal(t, 2, 1, 1), 0);
  ASSERT_EQ(f4assign(F(t, "NAME"), "TWO."), 0);
  ASSERT_EQ(d4unlock(t), 0);
  ASSERT_EQ(d4go(other, 2), 0);
  ASSERT_EQ(d4lockInternal(other, 2, 1, 1), 0);
  EXPECT_EQ(f4str(d4field(other, "NAME")).substr(0, 4), "TWO.");
  ASSERT_EQ(d4unlock(other), 0);
  AppendNames(t, {"thr."});
  ASSERT_EQ(d4unlock(t), 0);
  AppendNames(other, {"four"});
  // The other opener last knew of two records, so its unwritten append is numbered 3. The unlock
  // writes it, finds "thr." already in that place and moves it to 4; keeping 3 would overwrite
  // "thr.".
  EXPECT_EQ(d4recNoLow(other), 3);
  ASSERT_EQ(d4unlock(other), 0);
  EXPECT_EQ(d4recNoLow(other), 4);
  ASSERT_EQ(d4close(other), 0);
  code4initUndo(other_engine);
  ASSERT_EQ(d4close(t), 0);
  // Reopened so that the names come from the file and not from what either opener remembered.
  t = d4open(engine_, Path("every.dbf"));
  EXPECT_EQ(Names(t), (std::vector<std::string>{"one.", "TWO.", "thr.", "four"}));
  EXPECT_EQ(d4close(t), 0);
}

// Another program that locks the whole file holds the header and append
// bytes, then probes the record-lock area; it gives up while any record
// byte is held. So only a first record lock has a file lock to look for.
TEST_F(PackLockTest, OnlyAFirstRecordLockLooksForAWholeFileLock) {
  Table* t = CreateEveryType();
  AppendNames(t, {"one.", "two.", "thr."});
  ASSERT_EQ(d4unlock(t), 0);
  std::string why;
  // A bare file handle plays the other program, so the test can place its locks byte range by byte
  // range.
  std::unique_ptr<platform::File> other =
      os_.OpenFile(Path("every.dbf"), platform::OpenMode::kReadWrite, platform::Share::kAll, &why);
  ASSERT_NE(other, nullptr) << why;

  ASSERT_TRUE(other->LockRange(kHeaderLock, kFileLockLength));  // the other's file lock
  // This opener holds no record yet, so it looks for a file lock, finds the header bytes taken and
  // gives up.
  EXPECT_EQ(d4lockInternal(t, 1, 1, 1), r4locked);
  other->UnlockRange(kHeaderLock, kFileLockLength);
  ASSERT_EQ(d4lockInternal(t, 1, 1, 1), 0);

  // Its next attempt: the header bytes, then the area, which fails.
  ASSERT_TRUE(other->LockRange(kHeaderLock, kFileLockLength));
  EXPECT_FALSE(other->LockRange(kRecordLockArea, kMaxLockableRecord));
  // While it still holds the header bytes, this opener's further records lock.
  EXPECT_EQ(d4lockInternal(t, 2, 1, 1), 0);
  other->UnlockRange(kHeaderLock, kFileLockLength);
  // Shows that record 2 is locked in the file itself and not just noted by the table.
  EXPECT_FALSE(other->LockRange(RecordLockOffset(2), 1));
  ASSERT_EQ(d4unlock(t), 0);

  // With every lock let go, the first one looks again.
  ASSERT_TRUE(other->LockRange(kHeaderLock, kFileLockLength));
  EXPECT_EQ(d4lockInternal(t, 3, 1, 1), r4locked);
  other->UnlockRange(kHeaderLock, kFileLockLength);
  code4errorCode(engine_, 0);
  other.reset();
  EXPECT_EQ(d4close(t), 0);
}

TEST_F(PackLockTest, SharedOpenersNeverShareMemoBlocks) {
  code4accessMode(engine_, 0);
  Table* t = CreateEveryType();
  AppendNames(t, {"one.", "two."});
  ASSERT_EQ(d4unlock(t), 0);
  Engine* other_engine = code4initP(os_);
  Table* other = d4open(other_engine, Path("every.dbf"));
  ASSERT_NE(other, nullptr);
  // Each writes a memo after the other has grown the memo file.
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(d4go(t, 1), 0);
    // The texts are 600, 1300 and 2000 bytes long, so each round needs more room than the last. An
    // opener that trusted its old idea of where the memo file ends would write over the other's
    // blocks.
    ASSERT_EQ(f4memoAssign(F(t, "NOTES"), std::string(600 + round * 700, 'a')), 0);
    ASSERT_EQ(d4unlock(t), 0);
    ASSERT_EQ(d4go(other, 2), 0);
    ASSERT_EQ(f4memoAssign(d4field(other, "NOTES"), std::string(600 + round * 700, 'b')), 0);
    ASSERT_EQ(d4unlock(other), 0);
  }
  ASSERT_EQ(d4close(other), 0);
  code4initUndo(other_engine);
  ASSERT_EQ(d4go(t, 1), 0);
  EXPECT_EQ(f4memoStr(F(t, "NOTES")), std::string(2000, 'a'));
  ASSERT_EQ(d4go(t, 2), 0);
  EXPECT_EQ(f4memoStr(F(t, "NOTES")), std::string(2000, 'b'));
  EXPECT_EQ(d4close(t), 0);
}

// Opens nothing: it notes the path of each table it is asked about and returns whatever answer the
// test has set.
class FakeProductionIndex final : public ProductionIndexSupport {
 public:
  int OpenProduction(Table& table) override {
    opened.push_back(table.path());
    return answer;
  }
  int answer = r4success;
  std::vector<std::string> opened;
};

TEST_F(PackLockTest, ProductionIndexOpensOnlyWhenAskedAndFlagged) {
  FakeProductionIndex index;
  engine_->production_index = &index;
  Table* t = CreateEveryType();
  t->SetProductionIndexFlag(true);
  t->SetFieldIndexFlag(0, true);
  ASSERT_EQ(d4close(t), 0);
  const std::string dbf = dir_.ReadFile("every.dbf");
  // Byte 28 of the header flags a production index, and the last byte of each 32-byte field
  // descriptor flags an indexed field. Field 0 starts at 32 and field 1 at 64, so only the first
  // is set.
  EXPECT_EQ(dbf[28], 1);
  EXPECT_EQ(dbf[32 + 31], 1);
  EXPECT_EQ(dbf[64 + 31], 0);

  t = d4open(engine_, Path("every.dbf"));  // automatic opening is off
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->ProductionIndexFlag());
  ASSERT_EQ(d4close(t), 0);
  EXPECT_TRUE(index.opened.empty());

  code4autoOpen(engine_, 1);
  t = d4open(engine_, Path("every.dbf"));
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(d4close(t), 0);
  EXPECT_EQ(index.opened.size(), 1u);
  index.answer = e4index;
  // A failure from the index support fails the whole open, and the table must not stay in the
  // engine's list.
  EXPECT_EQ(d4open(engine_, Path("every.dbf")), nullptr);
  EXPECT_TRUE(engine_->open_tables.empty());
}

}  // namespace
}  // namespace tabmend::xbase
