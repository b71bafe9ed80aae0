/*
 * Runs ConvertClaimDetails on small tables and compares what it leaves in the names, remarks and
 * identifiers tables. The builder functions give field maps that serve both as records to write
 * and as records to expect. ClaimDetailsFolders puts the claims into the old folder and the three
 * related tables into the new one, converts, and reads the related tables back. Tables must be
 * written before each conversion, since the conversion adds to what the new folder already holds.
 * Later tests run it twice, take tables or fields away, and make its file operations fail one by
 * one.
 */
#include "convert/claim_details.h"

#include <gtest/gtest.h>

#include "conversion_fixture.h"
#include "support/fault_sweep.h"

namespace tabmend::convert {
namespace {

using testing::Record;
using testing::Values;

// Picks the table shapes from the history: claims as they stood before this update, related tables
// as they stand after it.
constexpr int kUpdate = 167;

// The map is taken by value, so the claim number can be added without touching the caller's
// fields. A CLAIM entry already in it would be overwritten.
Record Claim(const char* claim, Values fields, bool deleted = false) {
  fields["CLAIM"] = claim;
  return {fields, deleted};
}

// A referring name as the conversion writes it. In the cases, entity "1" goes with a last and a
// first name, and "2" with a last name alone, which then has no other parts.
Values Name(const char* claim, const char* entity, const char* last, const char* first = "",
            const char* middle = "", const char* suffix = "") {
  return {{"NM_CLAIM", claim}, {"NM_TYPE", "REFC"}, {"NM_SEQA", "0"}, {"NM_SEQB", "0"},
          {"NM_SEQC", "0"},    {"NM_QUAL", "DN"},   {"NM_ENTCD", entity}, {"NM_LNAME", last},
          {"NM_FNAME", first}, {"NM_MI", middle},   {"NM_SUFX", suffix}};
}

// The report and transmission arguments are the codes after conversion, not the claim's own: a
// C_DOCTYPE of "A" is expected as "B2", and a C_DOCIND of "2" as "FX". Only RE_SEQC counts up; the
// other two sequences stay 0.
Values Paperwork(const char* claim, const char* seq, const char* report, const char* transmission,
                 const char* control) {
  return {{"RE_CLAIM", claim}, {"RE_TYPE", "PWC"},    {"RE_SEQA", "0"},         {"RE_SEQB", "0"},
          {"RE_SEQC", seq},    {"RE_SEGID", "PWK"},   {"RE_PWRTC", report},     {"RE_PWATC", transmission},
          {"RE_NRTVA", control}};
}

// For type MSCP, seqb is the payer's number, 1 to 3; for FACC it is 0. The running number within
// claim and type is seqc.
Values Identifier(const char* claim, const char* type, const char* seqb, const char* seqc,
                  const char* id, const char* qualifier) {
  return {{"ID_CLAIM", claim}, {"ID_TYPE", type}, {"ID_SEQA", "0"},         {"ID_SEQB", seqb},
          {"ID_SEQC", seqc},   {"ID_ID", id},     {"ID_IDTP", qualifier}};
}

// One value for the three related tables, used both for what they hold before a conversion and for
// what they must hold after it.
struct Tables {
  std::vector<Values> names, remarks, ids;
};

Record Existing(const Values& v) { return {v, false}; }

std::vector<Record> Existing(const std::vector<Values>& values) {
  std::vector<Record> out;
  for (const Values& v : values) out.push_back(Existing(v));
  return out;
}

class ClaimDetailsFolders : public testing::ConversionFolders {
 public:
  // This shape still has the referral, paperwork and provider fields that the conversion reads.
  tools::TableShape OldClaims() const { return history.Before("bsclaim", kUpdate); }

  // The new related tables holding `present` (what the common-field copy
  // carried over), and the old claim table holding `claims`.
  void Write(const std::vector<Record>& claims, const Tables& present,
             const tools::TableShape& old_claims) {
    Make(old_folder, old_claims, claims);
    // The related tables take the shape after the update because the conversion writes fields that
    // the earlier shape lacks, such as the paperwork fields of bsrecrn.
    Make(new_folder, history.After("bsrecnm", kUpdate), Existing(present.names));
    Make(new_folder, history.After("bsrecrn", kUpdate), Existing(present.remarks));
    Make(new_folder, history.After("bsrecid", kUpdate), Existing(present.ids));
  }
  void Write(const std::vector<Record>& claims, const Tables& present = {}) {
    Write(claims, present, OldClaims());
  }

  bool Convert() { return ConvertClaimDetails(in.call, old_folder, new_folder); }

  // The lists are compared in order, so records that were present come first and appended ones
  // follow in the order they were written.
  void ExpectTables(const Tables& want) {
    EXPECT_EQ(Read(new_folder, "bsrecnm", want.names), want.names);
    EXPECT_EQ(Read(new_folder, "bsrecrn", want.remarks), want.remarks);
    EXPECT_EQ(Read(new_folder, "bsrecid", want.ids), want.ids);
  }
};

// The folders are a class of their own, apart from the gtest fixture, so that the fault sweep
// below can make a fresh set for each run.
struct ClaimDetailsTest : ::testing::Test, ClaimDetailsFolders {};

TEST_F(ClaimDetailsTest, WritesNamesPaperworkAndIdentifiersOfEveryClaim) {
  // Holds sequence 3, so the next new paperwork of claim 8 gets 4. The first claim record of that
  // case yields the same codes and control number and adds nothing; the other three differ in one
  // value each and become 4, 5 and 6.
  const Values in_remark = Paperwork("8", "3", "B2", "FX", "ACN-1");
  // Its qualifier XX does not block an LU identifier, but its sequence 4 still counts, so the new
  // one gets 5. The case's second claim record has another identifier text and is dropped all the
  // same: claim, type and qualifier decide, not the identifier.
  const Values other_facility = Identifier("9", "FACC", "0", "4", "F-OTHER", "XX");
  // Belongs to payer 1 with sequence 2. The new identifier is for payer 3 and gets sequence 3, not
  // 1, because the numbering runs over all MSCP records of the claim.
  const Values payer_one = Identifier("10", "MSCP", "1", "2", "P-OLD", "1J");
  // Across the paperwork cases, indicators "1", "2" and "M" become BM, FX and EM, while an empty
  // one or "m" becomes AA. Types A, B, 3, L and Z become B2, EB, RT, 77 and OZ; an empty type,
  // "K", "X" or "a" gives no record. Control numbers and provider identifiers lose their outer
  // blanks, and a first name of blank and tab counts as empty.
  struct Case {
    const char* name;
    std::vector<Record> claims;
    Tables present;  // in the new related tables before the conversion
    Tables want;     // every record of each, in record order
  } cases[] = {
      {"a referring person: every part, copied as held",
       {Claim("1", {{"C_REFLNAME", "Smith"}, {"C_REFFNAME", "Ann"}, {"C_REFMI", "B"}, {"C_REFSUFX", "Jr"}})},
       {},
       {{Name("1", "1", "Smith", "Ann", "B", "Jr")}, {}, {}}},
      {"a last name alone is not a person, and its other parts are not written",
       {Claim("1", {{"C_REFLNAME", "Clinic"}, {"C_REFFNAME", " \t"}, {"C_REFMI", "B"}, {"C_REFSUFX", "Jr"}})},
       {},
       {{Name("1", "2", "Clinic")}, {}, {}}},
      {"a first name without a last name gives no name",
       {Claim("1", {{"C_REFFNAME", "Ann"}})},
       {},
       {}},
      {"a claim that already has a referring name keeps it alone",
       {Claim("1", {{"C_REFLNAME", "Smith"}, {"C_REFFNAME", "Ann"}})},
       {{Name("1", "2", "Earlier")}, {}, {}},
       {{Name("1", "2", "Earlier")}, {}, {}}},
      {"paperwork codes from the indicator and the type",
       {Claim("1", {{"C_DOCIND", "2"}, {"C_DOCTYPE", "A"}, {"C_DOCACN", " ACN-1 "}}),
        Claim("2", {{"C_DOCIND", "M"}, {"C_DOCTYPE", "3"}}),
        Claim("3", {{"C_DOCTYPE", "L"}, {"C_DOCACN", "X"}}),
        Claim("4", {{"C_DOCIND", "m"}, {"C_DOCTYPE", "Z"}, {"C_DOCACN", "Y"}})},
       {},
       {{},
        {Paperwork("1", "1", "B2", "FX", "ACN-1"), Paperwork("2", "1", "RT", "EM", ""),
         Paperwork("3", "1", "77", "AA", "X"), Paperwork("4", "1", "OZ", "AA", "Y")},
        {}}},
      {"a control number with an empty, unlisted or lower-case report type gives no paperwork",
       {Claim("1", {{"C_DOCIND", "1"}, {"C_DOCACN", "ACN"}}), Claim("2", {{"C_DOCTYPE", "K"}, {"C_DOCACN", "ACN"}}),
        Claim("3", {{"C_DOCTYPE", "a"}, {"C_DOCACN", "ACN"}}), Claim("4", {{"C_DOCTYPE", "X"}})},
       {},
       {}},
      {"the same paperwork is not written twice; any difference gives the next sequence",
       {Claim("8", {{"C_DOCIND", "2"}, {"C_DOCTYPE", "A"}, {"C_DOCACN", "ACN-1"}}),
        Claim("8", {{"C_DOCIND", "1"}, {"C_DOCTYPE", "A"}, {"C_DOCACN", "ACN-1"}}),
        Claim("8", {{"C_DOCIND", "2"}, {"C_DOCTYPE", "B"}, {"C_DOCACN", "ACN-1"}}),
        Claim("8", {{"C_DOCIND", "2"}, {"C_DOCTYPE", "A"}, {"C_DOCACN", "ACN-2"}})},
       {{}, {in_remark}, {}},
       {{},
        {in_remark, Paperwork("8", "4", "B2", "BM", "ACN-1"), Paperwork("8", "5", "EB", "FX", "ACN-1"),
         Paperwork("8", "6", "B2", "FX", "ACN-2")},
        {}}},
      {"a facility name makes the identifier the facility's, never a payer's",
       {Claim("1", {{"C_FACNAME", "Hall"}, {"C_CPPROV", " F-1 "}, {"C_PAYER_S", "01"}})},
       {},
       {{}, {}, {Identifier("1", "FACC", "0", "1", "F-1", "LU")}}},
      {"a facility identifier of another qualifier is no duplicate; one of LU is",
       {Claim("9", {{"C_FACNAME", "Hall"}, {"C_CPPROV", "F-9"}}),
        Claim("9", {{"C_FACNAME", "Hall"}, {"C_CPPROV", "F-9 again"}})},
       {{}, {}, {other_facility}},
       {{}, {}, {other_facility, Identifier("9", "FACC", "0", "5", "F-9", "LU")}}},
      {"without a facility the payer sequence gives the payer",
       {Claim("1", {{"C_CPPROV", "P-1"}, {"C_PAYER_S", "01"}}),
        Claim("2", {{"C_CPPROV", "P-2"}, {"C_PAYER_S", "02"}}),
        Claim("3", {{"C_CPPROV", "P-3"}, {"C_PAYER_S", "03"}}),
        Claim("4", {{"C_CPPROV", "P-4"}, {"C_PAYER_S", "04"}}),
        Claim("5", {{"C_CPPROV", "P-5"}, {"C_PAYER_S", "1"}}),
        Claim("6", {{"C_CPPROV", "P-6"}}),
        Claim("7", {{"C_FACNAME", "Hall"}, {"C_PAYER_S", "01"}})},
       {},
       {{},
        {},
        {Identifier("1", "MSCP", "1", "1", "P-1", "1J"), Identifier("2", "MSCP", "2", "1", "P-2", "1J"),
         Identifier("3", "MSCP", "3", "1", "P-3", "1J")}}},
      {"payer identifiers are always appended, numbered after every payer's",
       {Claim("10", {{"C_CPPROV", "P-NEW"}, {"C_PAYER_S", "03"}})},
       {{}, {}, {payer_one}},
       {{}, {}, {payer_one, Identifier("10", "MSCP", "3", "3", "P-NEW", "1J")}}},
      {"a deleted claim gives nothing",
       {Claim("1", {{"C_REFLNAME", "Smith"}, {"C_DOCTYPE", "A"}, {"C_CPPROV", "P"}, {"C_PAYER_S", "01"}}, true)},
       {},
       {}},
      {"claim numbers beyond 32 bits, each claim its own, in claim order",
       {Claim("9999999999", {{"C_REFLNAME", "High"}, {"C_DOCTYPE", "A"}, {"C_CPPROV", "P"}, {"C_PAYER_S", "01"}}),
        Claim("2147483648", {{"C_REFLNAME", "Low"}, {"C_DOCTYPE", "A"}, {"C_CPPROV", "Q"}, {"C_PAYER_S", "01"}})},
       {},
       {{Name("2147483648", "2", "Low"), Name("9999999999", "2", "High")},
        {Paperwork("2147483648", "1", "B2", "AA", ""), Paperwork("9999999999", "1", "B2", "AA", "")},
        {Identifier("2147483648", "MSCP", "1", "1", "Q", "1J"), Identifier("9999999999", "MSCP", "1", "1", "P", "1J")}}},
  };
  for (const Case& c : cases) {
    // All cases share the same assertion lines, so the trace is what tells which one failed.
    SCOPED_TRACE(c.name);
    Write(c.claims, c.present);
    ASSERT_TRUE(Convert());
    ExpectTables(c.want);
    // A conversion that answers true must not leave an error behind in the engine, where a later
    // caller would find it.
    EXPECT_EQ(engine->error_code, 0);
  }
}

// Names, paperwork and facility identifiers are found again and not
// written twice; a payer identifier has no such test and comes again with
// the next sequence.
TEST_F(ClaimDetailsTest, ASecondRunAddsOnlyPayerIdentifiers) {
  Write({Claim("1", {{"C_REFLNAME", "Smith"}, {"C_DOCTYPE", "A"}, {"C_DOCACN", "N"}, {"C_FACNAME", "Hall"},
                     {"C_CPPROV", "F"}}),
         Claim("2", {{"C_CPPROV", "P"}, {"C_PAYER_S", "02"}})});
  ASSERT_TRUE(Convert());
  // Nothing is written in between, so this run reads the same claims but meets the first run's
  // output in the new folder.
  ASSERT_TRUE(Convert());
  // Claim 2 ends with two records for payer 2: the payer number stays 2 while the last sequence
  // goes from 1 to 2.
  ExpectTables({{Name("1", "2", "Smith")},
                {Paperwork("1", "1", "B2", "AA", "N")},
                {Identifier("1", "FACC", "0", "1", "F", "LU"), Identifier("2", "MSCP", "2", "1", "P", "1J"),
                 Identifier("2", "MSCP", "2", "2", "P", "1J")}});
  // The appended records are in the tags too.
  EXPECT_EQ(testing::InTagOrder(engine, new_folder + "bsrecid", "BY_TYPE", "ID_TYPE"),
            (std::vector<std::string>{"FACC", "MSCP", "MSCP"}));
}

TEST_F(ClaimDetailsTest, OldFieldsThatAnOlderTableLacksReadAsEmpty) {
  // Claim tables from before the payer sequence came have no payer
  // identifiers to give.
  const tools::TableShape before_payers = history.Before("bsclaim", 138);
  // Taking the field away must change nothing, which proves that this shape lacks it. Otherwise
  // the claim below would merely have a blank payer sequence, which is another case.
  ASSERT_EQ(Without(before_payers, {"C_PAYER_S"}).fields.size(), before_payers.fields.size());
  Write({Claim("1", {{"C_CPPROV", "P"}})}, {}, before_payers);
  ASSERT_TRUE(Convert());
  ExpectTables({});

  // Without the indicator field the transmission code falls back to AA, and without a first name
  // the last name is written as entity 2.
  Write({Claim("1", {{"C_DOCTYPE", "A"}, {"C_REFLNAME", "Smith"}})}, {},
        Without(OldClaims(), {"C_DOCACN", "C_DOCIND", "C_REFFNAME", "C_REFMI", "C_REFSUFX"}));
  ASSERT_TRUE(Convert());
  ExpectTables({{Name("1", "2", "Smith")}, {Paperwork("1", "1", "B2", "AA", "")}, {}});
}

TEST_F(ClaimDetailsTest, AnEmptyOldTableSucceeds) {
  // The name already present shows that a run without claims leaves the related tables as they
  // were.
  Write({}, {{Name("1", "2", "Kept")}, {}, {}});
  // Folders as given, without their trailing backslash.
  EXPECT_TRUE(ConvertClaimDetails(in.call, old_folder.substr(0, old_folder.size() - 1),
                                  new_folder.substr(0, new_folder.size() - 1)));
  ExpectTables({{Name("1", "2", "Kept")}, {}, {}});
}

// A claim number that cannot be read exactly is never guessed at.
TEST_F(ClaimDetailsTest, AClaimWithoutANumberFails) {
  // Claim 1 is in order, so the failure comes from the blank number of the second. It is a refusal
  // by the conversion and not an engine error, hence the error code of 0.
  Write({Claim("1", {{"C_REFLNAME", "Smith"}}), Claim("", {{"C_REFLNAME", "Nobody"}})});
  EXPECT_FALSE(Convert());
  EXPECT_EQ(engine->error_code, 0);
}

TEST_F(ClaimDetailsTest, FailsWhenATableOrAFieldItWritesIsMissing) {
  Write({Claim("1", {{"C_REFLNAME", "Smith"}})});
  for (const char* table : {"bsrecnm", "bsrecrn", "bsrecid"}) {
    // Each table gets a folder of its own that lacks just that table, so no run can find one left
    // over from another.
    in.root.MakeDir(std::string("without_") + table);
    const std::string folder = in.win(in.At(std::string("without_") + table));
    for (const char* other : {"bsrecnm", "bsrecrn", "bsrecid"}) {
      // One side is made a std::string so that the texts are compared; two char pointers would be
      // compared by address.
      if (other != std::string(table)) Make(folder, history.After(other, kUpdate), {});
    }
    EXPECT_FALSE(ConvertClaimDetails(in.call, old_folder, folder)) << table;
  }
  // The remark table as it stood before the update has no paperwork fields.
  Make(new_folder, history.Before("bsrecrn", kUpdate), {});
  EXPECT_FALSE(Convert());
  // Puts the right remark table back, so that only the missing NM_SUFX can make the next
  // conversion fail.
  Make(new_folder, history.After("bsrecrn", kUpdate), {});
  Make(new_folder, Without(history.After("bsrecnm", kUpdate), {"NM_SUFX"}), {});
  EXPECT_FALSE(Convert());
  EXPECT_EQ(engine->error_code, 0);
}

TEST_F(ClaimDetailsTest, ANameTheNewFieldWouldCutShortFails) {
  tools::TableShape names = history.After("bsrecnm", kUpdate);
  for (xbase::FieldSpec& f : names.fields) {
    // "Smithers" has eight characters and would be cut to "Smith" in five, a different but
    // believable name.
    if (f.name == "NM_LNAME") f.length = 5;
  }
  Write({Claim("1", {{"C_REFLNAME", "Smithers"}})});
  // Must follow Write, which makes the names table at its full width.
  Make(new_folder, names, {});
  EXPECT_FALSE(Convert());
}

// Each file operation of the conversion fails in turn: the conversion then
// answers false, or, where the engine got over the failure, gives exactly
// the records of a clean run. The old folder is never written.
TEST(ClaimDetailsFaults, EveryFailedFileOperationFailsTheConversion) {
  using testing::Op;
  const std::vector<Op> ops{Op::kOpenFile, Op::kRead,      Op::kWrite,     Op::kTruncate, Op::kFlush,
                            Op::kSize,     Op::kLockRange, Op::kUnlockRange, Op::kGetAttributes};
  const int failures = testing::SweepFaults(ops, [](testing::FaultRun& run) {
    ClaimDetailsFolders f;
    // The claims lead through both outcomes of the duplicate test. Claim 1 appends a name,
    // paperwork and a facility identifier; claim 2 finds its paperwork (EB, BM, no control number)
    // present; claim 3 finds a name present. Claims 2 and 3 also append payer identifiers.
    f.Write({Claim("1", {{"C_REFLNAME", "Smith"}, {"C_REFFNAME", "Ann"}, {"C_DOCTYPE", "A"}, {"C_DOCACN", "N"},
                         {"C_FACNAME", "Hall"}, {"C_CPPROV", "F"}}),
             Claim("2", {{"C_DOCIND", "1"}, {"C_DOCTYPE", "B"}, {"C_CPPROV", "P"}, {"C_PAYER_S", "01"}}),
             Claim("3", {{"C_REFLNAME", "Jones"}, {"C_CPPROV", "Q"}, {"C_PAYER_S", "02"}})},
            {{Name("3", "2", "Earlier")}, {Paperwork("2", "1", "EB", "BM", "")}, {}});
    const std::vector<testing::ConversionFolders::Ordered> related{
        {"bsrecnm", "BY_TYPE", "NM_CLAIM"}, {"bsrecrn", "BY_CLMTYP", "RE_CLAIM"}, {"bsrecid", "BY_TYPE", "ID_CLAIM"}};
    // Armed only after the tables are written, so that a fault hits the conversion and not the
    // preparation.
    run.Arm(f.in.os, f.SweptState(false, related));
    const bool ok = ConvertClaimDetails(f.in.call, f.old_folder, f.new_folder);
    EXPECT_EQ(f.engine->error_code, 0) << run.where();
    // Reading the result back must not meet the fault.
    if (!run.clean()) f.in.os.FailNth(run.op(), 0);
    run.Finish(ok, "", f.SweptState(ok, related));
  });
  // A sweep in which no operation failed would pass without having tested anything.
  EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace tabmend::convert
