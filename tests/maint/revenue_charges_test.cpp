/*
 * Runs the backup and the restore of revenue code charges against an in-memory table and a made-up
 * installation, then checks the charge file, the error text and the charges left in the table. A
 * Harness owns the installation and one FakeRevcode, and its factory gives each call a new
 * FakeTable working on that shared data. Tests therefore set records, failure switches and the old
 * charge file first, run Backup or Restore, and read the results from the same Harness. The
 * switches decide which engine answer fails, and the counters show whether the table was opened
 * and closed again.
 */
#include "maint/revenue_charges.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/installation.h"

namespace tabmend::maint {
namespace {

using testing::Installation;
using testing::Op;

// The revenue code table in memory, ordered by code like the tag BY_CODE,
// with switches that make single engine answers fail.
struct FakeRevcode {
  struct Record {
    double charge = 0;
    bool deleted = false;
  };
  // The map sorts keys as text, so "12  " comes after "0900" because '1' is greater than '0'.
  std::map<std::string, Record> records;  // code as stored, blank-padded

  bool open_fails = false;
  bool fields_missing = false;
  int top_answer = 0;     // used when not 0; else 0 or 3 by content
  // The count is kept in each FakeTable, so it begins again with every backup or restore. Counting
  // starts at 1, so the default 0 never matches.
  int skip_fails_at = 0;  // nth skip (from 1) answers -1
  // Unlike skips and unlocks, locks are counted here in the shared data and run on across the
  // tables of one Harness.
  int lock_fails_at = 0;  // nth lock answers 50 (held elsewhere)
  // The nth unlock answers -1 and drops out before the pending amount reaches the record.
  int unlock_fails_at = 0;

  // Counts successful opens only, so 0 means that no table was ever opened, while open_now falls
  // again with each close.
  int opened = 0;
  int open_now = 0;
  int locks = 0;
  std::vector<std::string> opened_paths;
};

// Stands in for the engine's table with a cursor into the map. A new charge takes the path
// LockCurrent, SetCharge, Unlock, and only the last of these changes the shared record.
class FakeTable final : public ChargeTable {
 public:
  explicit FakeTable(FakeRevcode& db) : db_(db), cur_(db.records.end()) {}
  // The destructor does not close anything itself. It fails the test when the code under test
  // drops a table without calling Close.
  ~FakeTable() override { EXPECT_EQ(db_.open_now, 0) << "table left open"; }

  bool Open(const std::string& dbf, const std::string& mdx) override {
    // The paths are noted before the failure switch is looked at, so a refused open leaves them
    // behind too.
    db_.opened_paths = {dbf, mdx};
    if (db_.open_fails) return false;
    ++db_.opened;
    ++db_.open_now;
    open_ = true;
    return true;
  }
  // A forced answer still moves the cursor to the first record; without one, an empty table
  // answers r4eof.
  int Top() override {
    cur_ = db_.records.begin();
    if (db_.top_answer != 0) return db_.top_answer;
    return cur_ == db_.records.end() ? xbase::r4eof : xbase::r4success;
  }
  bool FindFields() override { return !db_.fields_missing; }
  // A failing skip leaves the cursor where it was. At the end the cursor stays put, because
  // stepping past end() is undefined.
  int Skip() override {
    if (++skips_ == db_.skip_fails_at) return -1;
    if (cur_ != db_.records.end()) ++cur_;
    return cur_ == db_.records.end() ? xbase::r4eof : xbase::r4success;
  }
  // This and the two readers below dereference the cursor, so they may be called only while it
  // stands on a record, not after r4eof.
  bool Deleted() override { return cur_->second.deleted; }
  std::string Code() override { return cur_->first; }
  double Charge() override { return cur_->second.charge; }
  int Seek(const std::string& code) override {
    // lower_bound gives the first code not less than the one sought, and only the sought length is
    // compared. Seeking "12" would thus land on "12  " and succeed, a gap between codes answers 2,
    // and "9999" after the last code answers r4eof.
    cur_ = db_.records.lower_bound(code);
    if (cur_ == db_.records.end()) return xbase::r4eof;
    return cur_->first.compare(0, code.size(), code) == 0 ? xbase::r4success : 2;
  }
  int LockCurrent() override {
    ++db_.locks;
    // A refused lock leaves locked_ false, so assigning a charge in spite of it fails the test in
    // SetCharge.
    if (db_.locks == db_.lock_fails_at) return 50;
    locked_ = true;
    return 0;
  }
  void SetCharge(double amount) override {
    EXPECT_TRUE(locked_) << "assigned without a lock";
    // The amount is only held here; the record keeps its old charge until Unlock succeeds.
    pending_ = amount;
    dirty_ = true;
  }
  int Unlock() override {
    if (++unlocks_ == db_.unlock_fails_at) return -1;
    // The amount goes to the record under the cursor, so the cursor must not move between
    // SetCharge and Unlock.
    if (dirty_) cur_->second.charge = pending_;
    dirty_ = locked_ = false;
    return 0;
  }
  void Close() override {
    // A second Close, or one after a refused Open, leaves the count alone, so open_now cannot fall
    // below the true number.
    if (open_) --db_.open_now;
    open_ = false;
  }

 private:
  // Held by reference, so charges written through one table are still there for the next table and
  // for the test's checks.
  FakeRevcode& db_;
  std::map<std::string, FakeRevcode::Record>::iterator cur_;
  bool open_ = false, locked_ = false, dirty_ = false;
  double pending_ = 0;
  int skips_ = 0, unlocks_ = 0;
};

struct Harness {
  Installation inst{testing::kDataBelowServer};
  FakeRevcode db;

  // The factory captures this Harness by pointer, so it must not be used after the Harness is
  // gone.
  ChargeTableFactory Factory() {
    return [this](context::Call&) { return std::make_unique<FakeTable>(db); };
  }
  std::int32_t Backup() {
    return inst.Run({[this](context::Call& c) { return BackupRevenueCodeCharges(c, Factory()); },
                     host::Outcome::kErrorTextSet, kBackupWrap});
  }
  std::int32_t Restore() {
    return inst.Run({[this](context::Call& c) { return RestoreRevenueCodeCharges(c, Factory()); },
                     host::Outcome::kErrorTextSet, kRestoreWrap});
  }
  std::string file() const { return "install/private/revupdmp.txt"; }
  bool HasFile() const { return std::ifstream(inst.root.at(file())).good(); }
  std::string File() const { return inst.root.ReadFile(file()); }
  std::string Error() const {
    const char* v = inst.ErrorVariable();
    // An unset error variable comes back as a null pointer, which must not be used to build a
    // std::string.
    return v ? v : "";
  }
  std::map<std::string, double> Charges() const {
    std::map<std::string, double> out;
    for (const auto& [code, r] : db.records) out[code] = r.charge;
    return out;
  }
};

TEST(BackupRevenueCodeCharges, WritesNonZeroChargesInCodeOrder) {
  Harness h;
  // The zero charge of 0200 and the deleted 0500 must be missing from the file. "12  " loses its
  // padding, 0.1 + 0.2 is written as 0.3, and the exponent form appears at 1E15 and 1E-6 but not
  // for 0.00001.
  h.db.records = {
      {"0450", {125.5}},     {"0300", {1200}},
      {"0100", {-3.25}},     {"0200", {0}},
      {"0500", {7, true}},   {"12  ", {0.00001}},
      {"0600", {0.1 + 0.2}}, {"0700", {1e15}},
      {"0800", {0.000001}},  {"0900", {123456789012345}},
  };
  // Old contents must be replaced, not added to.
  h.inst.root.WriteFile(h.file(), "old contents\r\n");
  EXPECT_EQ(h.Backup(), 0) << h.Error();
  EXPECT_EQ(h.File(),
            "0100|-3.25\r\n0300|1200\r\n0450|125.5\r\n0600|0.3\r\n0700|1E15\r\n0800|1E-6\r\n"
            "0900|123456789012345\r\n12|0.00001\r\n");
  EXPECT_EQ(h.db.opened_paths,
            (std::vector<std::string>{h.inst.win(h.inst.data()) + "revcode.dbf",
                                      h.inst.win(h.inst.data()) + "revcode.mdx"}));
}

TEST(BackupRevenueCodeCharges, NothingToKeepGivesAnEmptyFile) {
  // First a table without records, where Top answers r4eof, then one holding only a zero charge
  // and a deleted record. Both count as success and leave a file of length 0.
  for (bool empty : {true, false}) {
    Harness h;
    if (!empty) h.db.records = {{"0450", {0}}, {"0300", {9, true}}};
    EXPECT_EQ(h.Backup(), 0);
    ASSERT_TRUE(h.HasFile());
    EXPECT_EQ(h.File(), "");
  }
}

// Whatever fails, an old file is gone and no new one is written.
TEST(BackupRevenueCodeCharges, FailureLeavesNoFile) {
  struct Case {
    const char* name;
    void (*arrange)(Harness&);
    const char* message;
  };
  // The answer 2 from Top is neither success nor end of file and must count as a failure. With
  // three records, the second skip fails while the cursor is on 0200, so charges already read must
  // not end up in a file.
  const Case cases[] = {
      {"OpenFails", [](Harness& h) { h.db.open_fails = true; },
       "Unable to open Revenue Codes reference file."},
      {"TopFails", [](Harness& h) { h.db.top_answer = -1; },
       "Unable to back up Revenue Codes charges data."},
      {"TopAnswersOther", [](Harness& h) { h.db.top_answer = 2; },
       "Unable to back up Revenue Codes charges data."},
      {"SkipFails", [](Harness& h) { h.db.skip_fails_at = 2; },
       "Unable to back up Revenue Codes charges data."},
      {"FieldsMissing", [](Harness& h) { h.db.fields_missing = true; },
       "Unable to back up Revenue Codes charges data."},
      {"WriteFails", [](Harness& h) { h.inst.os.FailNth(Op::kWriteTextFile, 1); },
       "Unable to write temporary Revenue Code charge data file."},
  };
  for (const Case& c : cases) {
    Harness h;
    h.db.records = {{"0100", {1}}, {"0200", {2}}, {"0300", {3}}};
    h.inst.root.WriteFile(h.file(), "0100|5\r\n");
    c.arrange(h);
    EXPECT_EQ(h.Backup(), -1) << c.name;
    EXPECT_EQ(h.Error(),
              std::string("Error backing up Revenue Code charge data [") + c.message + "]")
        << c.name;
    EXPECT_FALSE(h.HasFile()) << c.name;
    EXPECT_EQ(h.db.open_now, 0) << c.name;
  }
}

TEST(BackupRevenueCodeCharges, OldFileThatCannotBeDeleted) {
  Harness h;
  h.db.records = {{"0100", {1}}};
  h.inst.root.WriteFile(h.file(), "0100|5\r\n");
  // When the old file cannot be removed, the backup stops before it opens the table, and the old
  // contents stay.
  h.inst.os.FailNth(Op::kRemoveFile, 1);
  EXPECT_EQ(h.Backup(), -1);
  EXPECT_EQ(h.Error(),
            "Error backing up Revenue Code charge data [Unable to delete temporary Revenue Code "
            "charge data file.]");
  EXPECT_EQ(h.File(), "0100|5\r\n");
  EXPECT_EQ(h.db.opened, 0);
}

TEST(RevenueCodeCharges, MissingDirectoriesAreWrapped) {
  Harness h;
  // The registry text has a header but no keys, so no folders can be found. Both calls fail before
  // the table is opened, each putting its own wording round the same inner message.
  h.inst.os.SetRegistry("REGEDIT4\n");
  EXPECT_EQ(h.Backup(), -1);
  EXPECT_EQ(h.Error(),
            "Error backing up Revenue Code charge data [Unable to locate (or create) critical "
            "directories.]");
  EXPECT_EQ(h.Restore(), -1);
  EXPECT_EQ(h.Error(),
            "Error restoring Revenue Code charge data [Unable to locate (or create) critical "
            "directories.]");
  EXPECT_EQ(h.db.opened, 0);
}

TEST(RestoreRevenueCodeCharges, RoundTrip) {
  Harness h;
  h.db.records = {{"0100", {-3.25}}, {"0200", {0}},        {"0300", {1200}},    {"0450", {125.5}},
                  {"0500", {1e20}},  {"0600", {0.000001}}, {"0700", {1.0 / 3}}, {"0800", {19.99}}};
  const auto before = h.Charges();
  ASSERT_EQ(h.Backup(), 0);
  // Every charge is overwritten with 42, so a record the restore passes over can be told from one
  // it wrote.
  for (auto& [code, r] : h.db.records) r.charge = 42;
  ASSERT_EQ(h.Restore(), 0) << h.Error();
  auto want = before;
  want["0200"] = 42;                 // a zero charge is not carried
  want["0700"] = 0.333333333333333;  // 15 digits survive the file
  // The doubles are compared exactly, so the text in the file must read back to the very same
  // value, 1e20 and 19.99 included.
  EXPECT_EQ(h.Charges(), want);
  // The file stays, and a second restore writes the same again.
  ASSERT_TRUE(h.HasFile());
  ASSERT_EQ(h.Restore(), 0);
  EXPECT_EQ(h.Charges(), want);
}

TEST(RestoreRevenueCodeCharges, LineRules) {
  Harness h;
  // The charges 1 to 8 all differ, so a line applied to the wrong record, or one wrongly applied,
  // shows up in the comparison.
  h.db.records = {{"0100", {1}}, {"0200", {2}}, {"0300", {3}}, {"0400", {4}},
                  {"0500", {5}}, {"0600", {6}}, {"045 ", {7}}, {"0700", {8}}};
  h.inst.root.WriteFile(h.file(),
                        "0100|10.5\r\n"    // used
                        "0200|abc\r\n"     // not a number: 0, passed over
                        "0300|0\r\n"       // zero: passed over
                        "9999|99\r\n"      // code not in the table
                        "045|77\r\n"       // bar is not the fifth character
                        "04000|77\r\n"     // nor here
                        "0400|1,5\r\n"     // thousands or decimal comma: not a number
                        "0500|-2.5E1\r\n"  // exponent and sign
                        "0600|1\n"         // a bare line feed ends a line too
                        "0600|2\r\n"       // the later line for a code wins
                        "\r\n"
                        "0700|3.25");  // last line without an end
  EXPECT_EQ(h.Restore(), 0) << h.Error();
  EXPECT_EQ(h.Charges(), (std::map<std::string, double>{{"0100", 10.5},
                                                        {"0200", 2},
                                                        {"0300", 3},
                                                        {"0400", 4},
                                                        {"0500", -25},
                                                        {"0600", 2},
                                                        {"045 ", 7},
                                                        {"0700", 3.25}}));
  // The first line is 11 characters long: five for "0100|", four for "10.5" and two for the line
  // end. It must still be there after the restore.
  EXPECT_EQ(h.File().substr(0, 11), "0100|10.5\r\n");
}

TEST(RestoreRevenueCodeCharges, NoFileChangesNothing) {
  Harness h;
  h.db.records = {{"0100", {1}}};
  h.db.open_fails = true;  // the table is not even opened
  EXPECT_EQ(h.Restore(), 0);
  // Nor after a failed backup, which left no file.
  EXPECT_EQ(h.Backup(), -1);
  // Opening would now succeed and be counted, so the 0 below shows that a missing file ends the
  // restore before the table is touched.
  h.db.open_fails = false;
  EXPECT_EQ(h.Restore(), 0);
  EXPECT_EQ(h.db.opened, 0);
}

// A failure ends the restore where it happened; earlier charges stay.
TEST(RestoreRevenueCodeCharges, Failures) {
  struct Case {
    const char* name;
    void (*arrange)(Harness&);
    const char* message;
    std::map<std::string, double> charges;
  };
  // When the second lock fails, 0100 has already been unlocked with its 10, while 0200 and 0300
  // keep 2 and 3. When the first unlock fails, the 10 was assigned but never written, so 0100
  // still reads 1.
  const Case cases[] = {
      {"OpenFails",
       [](Harness& h) { h.db.open_fails = true; },
       "Unable to open Revenue Codes reference file.",
       {{"0100", 1}, {"0200", 2}, {"0300", 3}}},
      {"TopFails",
       [](Harness& h) { h.db.top_answer = -1; },
       "Unable to restore Revenue Codes charges data.",
       {{"0100", 1}, {"0200", 2}, {"0300", 3}}},
      {"SecondLockFails",
       [](Harness& h) { h.db.lock_fails_at = 2; },
       "Unable to restore Revenue Codes charges data.",
       {{"0100", 10}, {"0200", 2}, {"0300", 3}}},
      {"FirstUnlockFails",
       [](Harness& h) { h.db.unlock_fails_at = 1; },
       "Unable to restore Revenue Codes charges data.",
       {{"0100", 1}, {"0200", 2}, {"0300", 3}}},
      {"FileUnreadable",
       [](Harness& h) { h.inst.os.FailNth(Op::kRead, 1); },
       "Unable to read temporary Revenue Code charge data file.",
       {{"0100", 1}, {"0200", 2}, {"0300", 3}}},
  };
  for (const Case& c : cases) {
    Harness h;
    h.db.records = {{"0100", {1}}, {"0200", {2}}, {"0300", {3}}};
    h.inst.root.WriteFile(h.file(), "0100|10\r\n0200|20\r\n0300|30\r\n");
    c.arrange(h);
    EXPECT_EQ(h.Restore(), -1) << c.name;
    EXPECT_EQ(h.Error(),
              std::string("Error restoring Revenue Code charge data [") + c.message + "]")
        << c.name;
    EXPECT_EQ(h.Charges(), c.charges) << c.name;
    EXPECT_EQ(h.db.open_now, 0) << c.name;
    // The file outlives a failed restore, so the charges in it are not lost.
    EXPECT_TRUE(h.HasFile()) << c.name;
  }
}

}  // namespace
}  // namespace tabmend::maint
