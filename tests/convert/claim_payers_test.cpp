/*
 * Checks ConvertClaimPayers, which passes MSP types on between a claim's payers and turns
 * authorisations and amounts into identifier and payer amount records. Each test fills the old
 * tables through Prepare, which also makes the new ones, then converts and compares the new tables
 * as rows of joined texts. The order matters, since the new tables start with what the old ones
 * held and the conversion adds to that. Further tests cover a second run, narrower old tables,
 * spoiled input and failing file operations. SameAmount, the comparison of two amounts, is tested
 * on its own against printed text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "convert/claim_payers.h"
#include "convert/payer_amount_record.h"
#include "related_tables_fixture.h"

namespace tabmend::convert {
namespace {

using testing::Record;
using RowList = std::vector<std::string>;

// An old payer record: claim, sequence, line of business, MSP type, then
// the three authorisations with their types and the four amounts (allowed,
// paid, deductible, coinsurance), as texts.
struct Payer {
  // The sequence is a text such as "01". The first two payers are told by it; a payer with another
  // sequence, such as "03", "07" or even "A1", is a further payer.
  std::string claim, sequence, lob, msp;
  // Number and type alternate, so {"A1", "X1", "", "Y", "A3", ""} is A1 of type X1, a type without
  // a number, and A3 without a type.
  std::array<std::string, 6> authorisations{};
  // An empty text and "0" come to the same: neither gives an amount record.
  std::array<std::string, 4> amounts{};
  bool deleted = false;

  Record ToRecord() const {
    Record r{{{"CP_CLAIM", claim}, {"CP_PAYSEQ", sequence}, {"CP_PAYLOB", lob}, {"CP_MSPTYP", msp},
              {"CP_PAYNAME", "payer " + sequence}},
             deleted};
    // The names must stand in the order of the authorisations array, because the loop pairs them
    // by position; the amount fields below follow the same rule.
    const char* auth_fields[] = {"CP_PRIAUT", "CP_PRIATP", "CP_PRIAUT2", "CP_PRIATP2", "CP_PRIAUT3", "CP_PRIATP3"};
    for (int i = 0; i < 6; ++i) r.values[auth_fields[i]] = authorisations[i];
    const char* amount_fields[] = {"CP_ALLOW", "CP_PAID", "CP_DEDUCT", "CP_COINS"};
    for (int i = 0; i < 4; ++i) r.values[amount_fields[i]] = amounts[i];
    return r;
  }
};

// The referring name matters only for an authorisation without a type: a filled name gives 9F, an
// empty one G1. Where the payer's claim has no record at all, the type stays empty.
Record Claim(const std::string& claim, const std::string& referring_last_name) {
  return {{{"CLAIM", claim}, {"C_REFLNAME", referring_last_name}}};
}

// In the records expected from authorisations, ID_SEQB is the payer's sequence as a number, so
// "02" is expected as 2, and ID_SEQC numbers the claim's authorisations.
Record Identifier(const std::string& claim, const std::string& type, const std::string& seqb,
                  const std::string& seqc, const std::string& id, const std::string& qualifier) {
  return {{{"ID_CLAIM", claim}, {"ID_TYPE", type}, {"ID_SEQA", "0"}, {"ID_SEQB", seqb},
           {"ID_SEQC", seqc}, {"ID_ID", id}, {"ID_IDTP", qualifier}}};
}

// CO_AMTCD is not set here, so rows that come from these records show an empty qualifier, while
// newly written allowed and paid amounts carry B6 or D.
Record Amount(const std::string& claim, const std::string& type, const std::string& seqc,
              const std::string& group, const std::string& reason, const std::string& amount) {
  return {{{"CO_CLAIM", claim}, {"CO_TYPE", type}, {"CO_LNSEQA", "0"}, {"CO_LNSEQB", "0"},
           {"CO_LNSEQC", seqc}, {"CO_GRPCD", group}, {"CO_RSNCD", reason}, {"CO_AMOUNT", amount}}};
}

const std::vector<std::string> kIdFields = {"ID_CLAIM", "ID_TYPE", "ID_SEQA", "ID_SEQB",
                                            "ID_SEQC",  "ID_ID",   "ID_IDTP"};
// The order of the names is the order of the texts in an expected row. "30|MP|0|0|1|B6|||100.00"
// is claim 30, type MP, line sequences 0, 0 and 1, qualifier B6, no group, no reason, and the
// amount.
const std::vector<std::string> kCobFields = {"CO_CLAIM", "CO_TYPE",  "CO_LNSEQA", "CO_LNSEQB", "CO_LNSEQC",
                                             "CO_AMTCD", "CO_GRPCD", "CO_RSNCD",  "CO_AMOUNT"};
const std::vector<std::string> kPayerFields = {"CP_CLAIM", "CP_PAYSEQ", "CP_INSTYP"};

struct PayersFixture : testing::ConversionFixture {
  // The old tables as Update0168 finds them in the backup folder (the claim
  // table as the backup of Update0167 left it), and the new ones filled by
  // the common-field copy.
  void Prepare(const std::vector<Record>& claims, const std::vector<Payer>& payers,
               const std::vector<Record>& ids = {}, const std::vector<Record>& amounts = {}) {
    Old("bsclaim", 167, claims);
    std::vector<Record> payer_records;
    for (const Payer& p : payers) payer_records.push_back(p.ToRecord());
    Old("bscpayer", 168, payer_records);
    Old("bsrecid", 168, ids);
    Old("bscob", 168, amounts);
    // Comes last because the new tables take their records from the old ones just written.
    for (const char* table : {"bscpayer", "bsrecid", "bscob"}) New(table, 168);
  }
  bool Convert() {
    const bool ok = ConvertClaimPayers(in.call, old_dir, new_dir);
    // Checked before the result is returned, so the tests that expect a failure also make sure
    // that the conversion closed its tables.
    ExpectClosed();
    return ok;
  }
};

struct PayerCase {
  const char* what;
  std::vector<Record> claims;
  std::vector<Payer> payers;
  std::vector<Record> ids;      // already in the old identifier table
  std::vector<Record> amounts;  // already in the old payer amount table
  // Each list names the whole table after the conversion, with the records carried over first and
  // the appended ones after them.
  RowList payer_rows;              // CP_CLAIM|CP_PAYSEQ|CP_INSTYP of the new payers
  RowList id_rows;
  RowList amount_rows;
};

// An MSP type moves one payer on, and only to a payer of line MCB: in the first case "12" goes
// from payer 01 to 02, while claim 4's "11" is dropped because its second payer has line COM.
// Amounts of the first payer become MP for allowed (B6) and paid (D), and CP for deductible (PR 1)
// and coinsurance (PR 2); the second payer's go to MS and CS. Further payers give authorisations
// but no amounts, and only one of them is kept for each claim.
TEST_F(PayersFixture, Cases) {
  // In claim 40, the deductible 3 matches the CP record with PR 1 and is not repeated. The
  // coinsurance 2 differs from the 2.01 held under PR 2, so it is written with sequence 5, one
  // past the highest CP sequence. The MP record with 7 does not count, as each type has its own
  // numbering.
  const std::vector<PayerCase> cases = {
      {"the first payer's MSP type becomes the second payer's insurance type",
       {},
       {{"1", "01", "COM", "12"}, {"1", "02", "MCB", ""}},
       {},
       {},
       {"1|01|", "1|02|12"},
       {},
       {}},
      {"an MSP type of the first payer without a second payer goes nowhere",
       {},
       {{"1", "01", "MCB", "12"}},
       {},
       {},
       {"1|01|"},
       {},
       {}},
      {"the second payer's MSP type goes to a third payer of line MCB; the third's own is never written",
       {},
       {{"2", "01", "MCB", ""}, {"2", "02", "COM", "43"}, {"2", "03", "MCB", "47"}},
       {},
       {},
       {"2|01|", "2|02|", "2|03|43"},
       {},
       {}},
      {"a third payer of another line of business gets nothing, nor does a claim without one",
       {},
       {{"3", "02", "MCB", "43"}, {"3", "07", "COM", "47"}, {"4", "01", "MCB", "11"},
        {"4", "02", "COM", "43"}},
       {},
       {},
       {"3|02|", "3|07|", "4|01|", "4|02|"},
       {},
       {}},
      {"slots are cleared between claims",
       {},
       {{"5", "01", "COM", "12"}, {"6", "02", "MCB", ""}},
       {},
       {},
       {"5|01|", "6|02|"},
       {},
       {}},
      {"authorisations are numbered among the non-empty ones; a missing type comes from the claim",
       {Claim("10", "Smith"), Claim("11", "")},
       {{"10", "01", "COM", "", {"A1", "X1", "", "Y", "A3", ""}},
        {"11", "02", "COM", "", {"", "", "B2", "", "", ""}},
        {"12", "01", "COM", "", {"C1", "", "", "", "", ""}}},
       {},
       {},
       {"10|01|", "11|02|", "12|01|"},
       {"10|MSCP|0|1|1|A1|X1", "10|MSCP|0|1|2|A3|9F", "11|MSCP|0|2|1|B2|G1", "12|MSCP|0|1|1|C1|"},
       {}},
      {"an existing MSCP record of the claim stops its authorisations, not its amounts",
       {Claim("20", "Smith")},
       {{"20", "01", "COM", "", {"A1", "X1", "", "", "", ""}, {"10", "", "", ""}},
        {"21", "01", "COM", "", {"A2", "X2", "", "", "", ""}}},
       {Identifier("20", "MSCP", "1", "1", "PROV", "1J")},
       {},
       {"20|01|", "21|01|"},
       {"20|MSCP|0|1|1|PROV|1J", "21|MSCP|0|1|1|A2|X2"},
       {"20|MP|0|0|1|B6|||10.00"}},
      {"amounts of the first two payers; zero gives nothing",
       {},
       {{"30", "01", "COM", "", {}, {"100", "80", "0", "5.5"}},
        {"30", "02", "COM", "", {}, {"0", "20", "3", "0"}}},
       {},
       {},
       {"30|01|", "30|02|"},
       {},
       {"30|MP|0|0|1|B6|||100.00", "30|MP|0|0|2|D|||80.00", "30|CP|0|0|1||PR|2|5.50",
        "30|MS|0|0|1|D|||20.00", "30|CS|0|0|1||PR|1|3.00"}},
      {"amounts already present are not repeated; others take the next sequence",
       {},
       {{"40", "01", "COM", "", {}, {"0", "0", "3", "2"}}},
       {},
       {Amount("40", "CP", "1", "PR", "1", "3.00"), Amount("40", "CP", "4", "PR", "2", "2.01"),
        Amount("40", "MP", "7", "", "", "2.00")},
       {"40|01|"},
       {},
       {"40|CP|0|0|1||PR|1|3.00", "40|CP|0|0|4||PR|2|2.01", "40|MP|0|0|7||||2.00",
        "40|CP|0|0|5||PR|2|2.00"}},
      {"of two further payers the later stays: its authorisations carry its sequence, its amounts nothing",
       {Claim("50", "X")},
       {{"50", "03", "COM", "", {"P3", "T3", "", "", "", ""}, {"9", "9", "9", "9"}},
        {"50", "04", "COM", "", {"P4", "T4", "", "", "", ""}, {"8", "8", "8", "8"}}},
       {},
       {},
       {"50|03|", "50|04|"},
       {"50|MSCP|0|4|1|P4|T4"},
       {}},
      {"a later record of the same payer replaces the earlier; deleted records count for nothing",
       {},
       {{"60", "01", "COM", "", {}, {"5", "", "", ""}},
        {"60", "01", "COM", "", {}, {"7", "", "", ""}},
        {"60", "02", "COM", "", {}, {"6", "", "", ""}, true}},
       {},
       {},
       {"60|01|", "60|01|"},
       {},
       {"60|MP|0|0|1|B6|||7.00"}},
      {"claim numbers beyond 32 bits",
       {Claim("9999999999", "")},
       {{"9999999999", "01", "COM", "", {"Z", "", "", "", "", ""}, {"1.25", "", "", ""}}},
       {},
       {},
       {"9999999999|01|"},
       {"9999999999|MSCP|0|1|1|Z|G1"},
       {"9999999999|MP|0|0|1|B6|||1.25"}},
  };
  for (const PayerCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Makes all tables anew, so that no case sees the records of the one before.
    Prepare(c.claims, c.payers, c.ids, c.amounts);
    ASSERT_TRUE(Convert());
    EXPECT_EQ(Rows("bscpayer", kPayerFields), c.payer_rows);
    EXPECT_EQ(Rows("bsrecid", kIdFields), c.id_rows);
    EXPECT_EQ(Rows("bscob", kCobFields), c.amount_rows);
  }
}

// Claims that touch every rule at once, for the runs below.
const std::vector<Record> kSomeClaims = {Claim("1", "Smith"), Claim("2", "")};
// Claim 1 has a first and a second payer, claim 2 a second and a further one. Types are missing on
// A1, B1 and C3, and the amounts include zeros as well as those of a further payer, which must
// give nothing.
const std::vector<Payer> kSomePayers = {
    {"1", "01", "COM", "12", {"A1", "", "A2", "X2", "", ""}, {"10", "8", "1", "0.5"}},
    {"1", "02", "MCB", "", {}, {"4", "3", "2", "1"}},
    {"2", "02", "COM", "43", {"B1", "", "", "", "", ""}, {"0", "6", "0", "0"}},
    {"2", "05", "MCB", "", {"C1", "T", "", "", "C3", ""}, {"9", "9", "9", "9"}},
};

TEST_F(PayersFixture, SecondRunChangesNothing) {
  Prepare(kSomeClaims, kSomePayers);
  ASSERT_TRUE(Convert());
  const RowList payers = Rows("bscpayer", kPayerFields);
  const RowList ids = Rows("bsrecid", kIdFields);
  const RowList amounts = Rows("bscob", kCobFields);
  EXPECT_EQ(payers, (std::vector<std::string>{"1|01|", "1|02|12", "2|02|", "2|05|43"}));
  // Claim 1 gives A1 and A2; claim 2 gives B1 from its second payer and C1 and C3 from the further
  // one.
  EXPECT_EQ(ids.size(), 5u);
  // Four from payer 01 of claim 1, four from its payer 02, and one from claim 2, whose second
  // payer has only a paid amount. The nines of payer 05 give nothing.
  EXPECT_EQ(amounts.size(), 9u);

  // The old tables are unchanged and the new ones hold the first run's output. The claims' MSCP
  // records now stop the authorisations, and each amount is found already present.
  ASSERT_TRUE(Convert());
  EXPECT_EQ(Rows("bscpayer", kPayerFields), payers);
  EXPECT_EQ(Rows("bsrecid", kIdFields), ids);
  EXPECT_EQ(Rows("bscob", kCobFields), amounts);
  // The rebuilt indexes hold the appended records.
  EXPECT_EQ(testing::InTagOrder(engine, new_dir + "bscob", "BY_CLMTYP", "CO_TYPE"),
            (std::vector<std::string>{"CP", "CP", "CS", "CS", "MP", "MP", "MS", "MS", "MS"}));
}

TEST_F(PayersFixture, EmptyOldPayerTableKeepsWhatIsThere) {
  // Without payers there is nothing to convert, yet the identifier and the amount already there
  // must survive the run.
  Prepare({}, {}, {Identifier("7", "MSCP", "1", "1", "P", "1J")}, {Amount("7", "MP", "1", "", "", "5")});
  ASSERT_TRUE(Convert());
  EXPECT_EQ(Rows("bsrecid", kIdFields), (std::vector<std::string>{"7|MSCP|0|1|1|P|1J"}));
  EXPECT_EQ(Rows("bscob", kCobFields), (std::vector<std::string>{"7|MP|0|0|1||||5.00"}));
}

// An old payer table of an older structure lacks some of the fields: they
// read as empty or 0. So does an old claim table without the referring name.
TEST_F(PayersFixture, FieldsTheOldTablesLackReadAsEmpty) {
  // Fills all tables first; the two old tables under test are then replaced by narrower ones.
  Prepare({}, {});
  // Works on a copy of the historical shape and drops the named fields, leaving its tags as they
  // are.
  const auto without = [&](const std::string& table, int number, const std::vector<std::string>& gone) {
    tools::TableShape shape = history.Before(table, number);
    std::erase_if(shape.fields, [&](const xbase::FieldSpec& f) {
      return std::find(gone.begin(), gone.end(), f.name) != gone.end();
    });
    return shape;
  };
  const tools::TableShape claims = without("bsclaim", 167, {"C_REFLNAME"});
  // The claim has a record but no field for the referring name. That reads as an empty name, so
  // authorisation A1 below gets type G1.
  ASSERT_TRUE(testing::MakeTable(engine, old_dir + "bsclaim", claims.fields, claims.tags, {{{{"CLAIM", "1"}}}}));
  const tools::TableShape payers =
      without("bscpayer", 168, {"CP_MSPTYP", "CP_PRIAUT2", "CP_PRIATP2", "CP_PRIAUT3", "CP_PRIATP3", "CP_COINS"});
  ASSERT_TRUE(testing::MakeTable(engine, old_dir + "bscpayer", payers.fields, payers.tags,
                                 {{{{"CP_CLAIM", "1"}, {"CP_PAYSEQ", "01"}, {"CP_PAYLOB", "MCB"},
                                    {"CP_PRIAUT", "A1"}, {"CP_DEDUCT", "2"}}}}));
  // Made again because the new payer table from Prepare was copied from an old one without
  // records.
  New("bscpayer", 168);
  ASSERT_TRUE(Convert());
  EXPECT_EQ(Rows("bscpayer", kPayerFields), (std::vector<std::string>{"1|01|"}));
  EXPECT_EQ(Rows("bsrecid", kIdFields), (std::vector<std::string>{"1|MSCP|0|1|1|A1|G1"}));
  EXPECT_EQ(Rows("bscob", kCobFields), (std::vector<std::string>{"1|CP|0|0|1||PR|1|2.00"}));
}

TEST_F(PayersFixture, FailsWithoutWhatItReadsOrWrites) {
  struct Case {
    const char* what;
    // Called after Prepare, so each case spoils one thing in tables that would otherwise convert.
    std::function<void()> spoil;
  };
  const std::vector<Case> cases = {
      {"no claim table in the old folder",
       [&] {
         for (const char* ext : {".dbf", ".dbt", ".mdx"}) std::remove(in.At("install/update/backup/bsclaim").append(ext).c_str());
       }},
      {"a new payer amount table without the amount qualifier",
       [&] {
         // The shape before update 168 has no amount qualifier, so amounts could not be written in
         // full.
         const tools::TableShape shape = history.Before("bscob", 168);
         ASSERT_TRUE(testing::MakeTable(engine, new_dir + "bscob", shape.fields, shape.tags, {}));
       }},
      {"a new identifier table without its type tag",
       [&] {
         tools::TableShape shape = history.After("bsrecid", 168);
         // Only the tag goes and all fields stay, so the failure is about the index and not about
         // a missing column.
         std::erase_if(shape.tags, [](const xbase::TagDefinition& t) { return t.name == "BY_TYPE"; });
         ASSERT_TRUE(testing::MakeTable(engine, new_dir + "bsrecid", shape.fields, shape.tags, {}));
       }},
      {"a new payer table without the insurance type",
       [&] {
         // The insurance type came with update 168; in the shape before it, the MSP type has no
         // field to go to.
         const tools::TableShape shape = history.Before("bscpayer", 168);
         ASSERT_TRUE(testing::MakeTable(engine, new_dir + "bscpayer", shape.fields, shape.tags, {}));
       }},
      {"a payer sequence that is not a number, on a payer with an authorisation",
       [&] {
         // The authorisation is what makes this fail: its record needs the payer sequence as a
         // number, and "A1" is none. The same sequence without an authorisation converts, as the
         // next test shows.
         Old("bscpayer", 168, {Payer{"3", "A1", "COM", "", {"P", "T", "", "", "", ""}}.ToRecord()});
       }},
      {"a claim number that cannot be read",
       [&] { Old("bscpayer", 168, {Payer{"", "01", "COM", "", {}, {"1", "", "", ""}}.ToRecord()}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case begins with complete tables again, because the case before left one of them
    // spoiled.
    Prepare(kSomeClaims, kSomePayers);
    c.spoil();
    EXPECT_FALSE(Convert());
  }
}

TEST_F(PayersFixture, AFurtherPayerWithoutANumberedSequenceNeedsNoNumber) {
  // The further payer stands before the second one in the table and still receives its "22", so
  // the claim's payers are gathered before any type is written. Its amounts give nothing, and
  // without an authorisation its sequence "A1" is never needed as a number.
  Prepare({}, {{"3", "A1", "MCB", "", {}, {"1", "2", "3", "4"}}, {"3", "02", "COM", "22"}});
  ASSERT_TRUE(Convert());
  EXPECT_EQ(Rows("bscpayer", kPayerFields), (std::vector<std::string>{"3|A1|22", "3|02|"}));
  EXPECT_EQ(Rows("bsrecid", kIdFields), RowList{});
  EXPECT_EQ(Rows("bscob", kCobFields), RowList{});
}

// Every file operation of one conversion failing in turn: a run that
// answers true has written exactly what the clean run wrote.
// The same amount is the same text at two decimals, near a cent's
// boundary as far from it.
TEST(SameAmountTest, ComparesTheCents) {
  // Two amounts are the same when "%.2f" prints them alike, not when they lie close together.
  // 12.004 and 12.0 both print 12.00, but 12.006 prints 12.01. -0.001 prints -0.00 and so differs
  // from 0.001, although both round to zero.
  const struct {
    double a, b;
    bool same;
  } cases[] = {
      {12.5, 12.5, true},         {12.501, 12.499, true},     {12.004, 12.0, true},
      {12.006, 12.0, false},      {0.125, 0.124999, true},    {0.125, 0.126, false},   {-3.0, -3.001, true},
      {-0.001, 0.001, false},     {99999999.99, 99999999.991, true}, {100.0, 100.02, false},
      {100.0, 100.5, false},      {-0.0, -0.0, true},
  };
  for (const auto& c : cases) {
    char a[64], b[64];
    std::snprintf(a, sizeof a, "%.2f", c.a);
    std::snprintf(b, sizeof b, "%.2f", c.b);
    // Tests the expected answer against the printed texts first, so that a wrong entry in the
    // table is not blamed on SameAmount.
    ASSERT_EQ(std::string(a) == b, c.same) << c.a << " " << c.b;  // the table itself is right
    EXPECT_EQ(convert::SameAmount(c.a, c.b), c.same) << c.a << " " << c.b;
    // The order of the two amounts must not change the answer.
    EXPECT_EQ(convert::SameAmount(c.b, c.a), c.same) << c.b << " " << c.a;
  }
  // Whether 0 and -0 print alike is the C library's to say.
  char zero[64], negative_zero[64];
  std::snprintf(zero, sizeof zero, "%.2f", 0.0);
  std::snprintf(negative_zero, sizeof negative_zero, "%.2f", -0.0);
  EXPECT_EQ(convert::SameAmount(0.0, -0.0), std::string(zero) == negative_zero);
}

TEST(PayersFaults, NoFaultPassesAsSuccess) {
  using testing::Op;
  // The preparation is handed over apart from the conversion, and the conversion is called
  // directly and not through Convert, which would add its own check for closed tables.
  const int failures = testing::SweepConversion<PayersFixture>(
      {Op::kOpenFile, Op::kRead, Op::kWrite, Op::kFlush, Op::kSize, Op::kLockRange}, [](PayersFixture& f) { f.Prepare(kSomeClaims, kSomePayers); },
      [](PayersFixture& f) { return ConvertClaimPayers(f.in.call, f.old_dir, f.new_dir); });
  // Guards against a sweep that never made an operation fail and so showed nothing.
  EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace tabmend::convert
