/*
 * Tests the conversion that carries three narrative texts per claim and line from the old
 * attachment table into renamed fields of the new one. Each test builds both tables from short
 * record lists, converts, and compares the new table's records, its files or just the answer.
 * Success cases run the conversion twice, because a repeated run must change nothing. The last
 * test repeats the conversion with one file operation failing at a time, and accepts only a
 * reported failure or the clean result.
 */
#include "convert/attach_narratives.h"

#include <gtest/gtest.h>

#include "conversion_fixture.h"
#include "support/fault_sweep.h"

namespace tabmend::convert {
namespace {

using testing::Record;
using testing::Values;

// Selects the table shapes on either side of one update: the old shape has the source fields, the
// new shape the target fields.
constexpr int kUpdate = 165;

struct AttachNarrativesTest : ::testing::Test, testing::ConversionFolders {
  tools::TableShape OldShape() const { return history.Before("bsattach", kUpdate); }
  tools::TableShape NewShape() const { return history.After("bsattach", kUpdate); }

  bool Convert() { return ConvertAttachNarratives(in.call, old_folder, new_folder); }
  std::vector<Values> After(const std::vector<Values>& like) { return Read(new_folder, "bsattach", like); }
};

// The old and new field names pair up as A_TRIPNAR with A_TRIPDSC, A_STRCNAR with A_STRCDSC, and
// A_CHIDESC with A_CHIRDSC.
Record Old(const char* claim, const char* line, const std::string& trip, const std::string& strc,
           const std::string& chi, bool deleted = false) {
  return {{{"CLAIM", claim}, {"LINE", line}, {"A_TRIPNAR", trip}, {"A_STRCNAR", strc}, {"A_CHIDESC", chi}},
          deleted};
}

// A new record as the common-field copy left it, with what its narrative
// fields already hold (on a second run, say).
Record New(const char* claim, const char* line, const std::string& trip = "",
           const std::string& strc = "", const std::string& chi = "", bool deleted = false) {
  // An empty text leaves its field out of the record altogether, while Want names all three
  // fields, so a field that should have stayed empty is still compared.
  Record r{{{"CLAIM", claim}, {"LINE", line}}, deleted};
  if (!trip.empty()) r.values["A_TRIPDSC"] = trip;
  if (!strc.empty()) r.values["A_STRCDSC"] = strc;
  if (!chi.empty()) r.values["A_CHIRDSC"] = chi;
  return r;
}

Values Want(const char* claim, const char* line, const char* trip, const char* strc, const char* chi) {
  return {{"CLAIM", claim}, {"LINE", line}, {"A_TRIPDSC", trip}, {"A_STRCDSC", strc}, {"A_CHIRDSC", chi}};
}

TEST_F(AttachNarrativesTest, CarriesCleanedTextsToTheRecordsOfTheirClaimAndLine) {
  // The first case shows the cleaning: a CR LF pair or a tab becomes one space, so two line breaks
  // in a row leave two spaces in "a  b", and blanks at the ends go. The claim numbers near the end
  // catch narrowing: clamped to a signed 32-bit integer, 2147483648 and 9999999999 would both
  // become 2147483647, and the new record of that number, which must stay empty, would receive a
  // text.
  struct Case {
    const char* name;
    // The two lists need not be in the same order: one case has claim 9999999999 before 2147483648
    // in the new table and after it in the old.
    std::vector<Record> old_records, new_records;
    std::vector<Values> want;  // the new table after, in record order
  } cases[] = {
      {"each text to its own field, cleaned",
       {Old("4711", "1", "two\r\nwords", "\r\ntab\there\r\n", "a\r\n\r\nb\x01\xe9")},
       {New("4711", "1")},
       {Want("4711", "1", "two words", "tab here", "a  b")}},
      {"blank-only and empty texts leave the field as it was",
       {Old("4711", "1", " \t\r\n ", "", "new")},
       {New("4711", "1", "kept", "kept too", "old")},
       {Want("4711", "1", "kept", "kept too", "new")}},
      {"a record whose texts all clean to empty counts as none: the next of the line supplies them",
       {Old("4711", "2", "\r\n", " ", "\x01"), Old("4711", "2", "first", "", ""),
        Old("4711", "2", "second", "second", "second")},
       {New("4711", "2"), New("4711", "2")},
       {Want("4711", "2", "first", "", ""), Want("4711", "2", "first", "", "")}},
      {"deleted records: an old one gives nothing, a new one is packed away",
       {Old("4711", "1", "gone", "gone", "gone", true), Old("4711", "2", "two", "", "")},
       {New("4711", "1"), New("4711", "2", "", "", "", true), New("4711", "2")},
       {Want("4711", "1", "", "", ""), Want("4711", "2", "two", "", "")}},
      {"lines without an old entry keep their fields; entries never pass to the next claim",
       {Old("5", "1", "five one", "", ""), Old("6", "2", "six two", "", "")},
       {New("5", "1"), New("5", "2", "mine"), New("6", "1", "six one"), New("6", "2")},
       {Want("5", "1", "five one", "", ""), Want("5", "2", "mine", "", ""), Want("6", "1", "six one", "", ""),
        Want("6", "2", "six two", "", "")}},
      {"claim numbers beyond 32 bits stay apart",
       {Old("2147483648", "1", "low", "", ""), Old("9999999999", "1", "high", "", "")},
       {New("9999999999", "1"), New("2147483648", "1"), New("2147483647", "1")},
       {Want("9999999999", "1", "high", "", ""), Want("2147483648", "1", "low", "", ""),
        Want("2147483647", "1", "", "", "")}},
      {"an old claim without new records changes nothing",
       {Old("77", "1", "orphan", "", "")},
       {New("78", "1")},
       {Want("78", "1", "", "", "")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make(old_folder, OldShape(), c.old_records);
    Make(new_folder, NewShape(), c.new_records);
    ASSERT_TRUE(Convert());
    EXPECT_EQ(After(c.want), c.want);
    // A second run over the converted table gives the same records.
    ASSERT_TRUE(Convert());
    EXPECT_EQ(After(c.want), c.want);
    EXPECT_EQ(engine->error_code, 0);
  }
}

TEST_F(AttachNarrativesTest, WithoutOldNarrativeFieldsTheNewTableStaysAsCopied) {
  // One missing source field is enough to skip the whole conversion, and that counts as success; a
  // missing target field, tested further down, is a failure.
  for (const char* missing : {"A_TRIPNAR", "A_STRCNAR", "A_CHIDESC"}) {
    SCOPED_TRACE(missing);
    Make(old_folder, Without(OldShape(), {missing}), {{{{"CLAIM", "1"}, {"LINE", "1"}}}});
    // Not packed either: the deleted record stays.
    Make(new_folder, NewShape(), {New("1", "1"), New("1", "2", "", "", "", true)});
    const auto before = NewFiles();
    EXPECT_TRUE(Convert());
    EXPECT_EQ(testing::Differences(NewFiles(), before), std::vector<std::string>{});
  }
}

TEST_F(AttachNarrativesTest, AnEmptyOldTableStillPacksTheNewOne) {
  Make(old_folder, OldShape(), {});
  Make(new_folder, NewShape(), {New("1", "1", "a"), New("1", "2", "b", "", "", true)});
  ASSERT_TRUE(Convert());
  const std::vector<Values> want{Want("1", "1", "a", "", "")};
  EXPECT_EQ(After(want), want);
  EXPECT_EQ(testing::InTagOrder(engine, new_folder + "bsattach", "L_CLAIM", "LINE"),
            std::vector<std::string>{"  1"});
}

TEST_F(AttachNarrativesTest, FailsWhenATableOrAFieldItWritesIsMissing) {
  Make(old_folder, OldShape(), {Old("1", "1", "text", "", "")});
  EXPECT_FALSE(Convert()) << "no new table";
  for (const char* missing : {"A_TRIPDSC", "A_STRCDSC", "A_CHIRDSC"}) {
    Make(new_folder, Without(NewShape(), {missing}), {{{{"CLAIM", "1"}}}});
    EXPECT_FALSE(Convert()) << missing;
  }
  in.root.MakeDir("empty");
  EXPECT_FALSE(ConvertAttachNarratives(in.call, in.win(in.At("empty")), new_folder)) << "no old table";
  EXPECT_EQ(engine->error_code, 0);
}

TEST_F(AttachNarrativesTest, AClaimWithoutANumberFails) {
  Make(old_folder, OldShape(), {Old("", "1", "text", "", "")});
  // Both sides have a blank claim, so matching them as equal would seem to work; the conversion
  // has to refuse instead.
  Make(new_folder, NewShape(), {New("", "1")});
  EXPECT_FALSE(Convert());
}

// A memo file cut short after its header: the texts cannot be read, which
// is not the same as having none.
TEST_F(AttachNarrativesTest, AMemoThatCannotBeReadFails) {
  Make(old_folder, OldShape(), {Old("1", "1", "text", "", "")});
  Make(new_folder, NewShape(), {New("1", "1")});
  const std::string dbt = "old/bsattach.dbt";
  in.Write(dbt, in.Read(dbt).substr(0, 512));
  EXPECT_FALSE(Convert());
  EXPECT_EQ(engine->error_code, 0);
}

TEST_F(AttachNarrativesTest, ARecordThatCannotBeLockedFails) {
  Make(old_folder, OldShape(), {Old("1", "1", "text", "", "")});
  Make(new_folder, NewShape(), {New("1", "1")});
  // Armed only after both tables are made, so that the refused lock falls within the conversion.
  in.os.FailNth(testing::Op::kLockRange, 1);
  EXPECT_FALSE(Convert());
}

// Each file operation fails in turn, memo reads and writes among them: the
// conversion answers false, or gives exactly the clean run's records. A memo
// that could not be read is never taken for an empty one.
TEST(AttachNarrativesFaults, EveryFailedFileOperationFailsTheConversion) {
  using testing::Op;
  const std::vector<Op> ops{Op::kOpenFile, Op::kRead,      Op::kWrite,       Op::kTruncate,
                            Op::kFlush,    Op::kSize,      Op::kLockRange,   Op::kUnlockRange};
  const std::vector<testing::ConversionFolders::Ordered> bsattach{{"bsattach", "L_CLAIM", "CLAIM"}};
  const int failures = testing::SweepFaults(ops, [&](testing::FaultRun& run) {
    // Fresh folders for each run, so that a table left half converted by one fault cannot affect
    // the next.
    testing::ConversionFolders f;
    f.Make(f.old_folder, f.history.Before("bsattach", kUpdate),
           {Old("1", "1", "one\r\nline", "", "x"), Old("1", "2", "", "two", ""), Old("3", "1", "", "", "three")});
    // The deleted record of claim 2 brings packing into the sweep, and the old records put a text
    // into each of the three fields.
    f.Make(f.new_folder, f.history.After("bsattach", kUpdate),
           {New("1", "1"), New("1", "2"), New("2", "1", "", "", "", true), New("3", "1")});
    run.Arm(f.in.os, f.SweptState(false, bsattach));
    const bool ok = ConvertAttachNarratives(f.in.call, f.old_folder, f.new_folder);
    EXPECT_EQ(f.engine->error_code, 0) << run.where();
    // The fault is cleared before SweptState reads the tables for the comparison; otherwise it
    // could strike that reading instead of the conversion.
    if (!run.clean()) f.in.os.FailNth(run.op(), 0);
    run.Finish(ok, "", f.SweptState(ok, bsattach));
  });
  // Guards against an empty sweep: if no fault ever made the conversion fail, the checks above
  // would prove nothing.
  EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace tabmend::convert
