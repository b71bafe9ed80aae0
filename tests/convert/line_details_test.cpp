/*
 * Checks how the detail fields of old line records turn into records of four related tables:
 * names, remarks, identifiers and amounts. A case writes its tables with Prepare, runs the
 * conversion through Convert, and compares all four tables with Read, which gives each record as
 * its fields joined by "|". Further tests run the conversion twice, take fields or whole tables
 * away, and make file operations fail. They rest on one rule: the conversion adds just what is not
 * there yet, or answers false.
 */
#include "convert/line_details.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "related_tables_fixture.h"

namespace tabmend::convert {
namespace {

using testing::Record;
using RowList = std::vector<std::string>;

// Claim and line are set last, so they win over entries of the same name in `values`.
Record Line(const std::string& claim, const std::string& line,
            std::map<std::string, std::string> values = {}, bool deleted = false) {
  values["CLAIM"] = claim;
  values["LINE"] = line;
  return {values, deleted};
}

// The order here fixes the columns of the expected rows. In "1|PSSL|0|1|0|QB|2|SMITH|||" the
// second number, NM_SEQB, is the line, and the three empty columns at the end are first name,
// middle name and suffix.
const std::vector<std::string> kNameFields = {"NM_CLAIM", "NM_TYPE",  "NM_SEQA",  "NM_SEQB",
                                              "NM_SEQC",  "NM_QUAL",  "NM_ENTCD", "NM_LNAME",
                                              "NM_FNAME", "NM_MI",    "NM_SUFX"};
// RE_SEQB holds the line and RE_SEQC counts the pieces of its text from 1.
const std::vector<std::string> kRemarkFields = {"RE_CLAIM", "RE_TYPE",  "RE_SEQA",  "RE_SEQB",
                                                "RE_SEQC",  "RE_SEGID", "RE_NTTYP", "RE_NRTVA"};
const std::vector<std::string> kIdFields = {"ID_CLAIM", "ID_TYPE", "ID_SEQA", "ID_SEQB",
                                            "ID_SEQC",  "ID_ID",   "ID_IDTP"};
const std::vector<std::string> kCobFields = {"CO_CLAIM",  "CO_TYPE",  "CO_LNSEQA", "CO_LNSEQB",
                                             "CO_LNSEQC", "CO_GRPCD", "CO_RSNCD",  "CO_AMOUNT"};

// What the related tables held before the update.
struct Related {
  // The cases fill these lists by position, so their order must stay the same as in Result.
  std::vector<Record> names, remarks, ids, amounts;
};

struct LinesFixture : testing::ConversionFixture {
  // All five tables are set up again on every call, because the looping tests run many cases in
  // one fixture. Records given in `related` are expected back from Read among the converted ones,
  // as the rows with OLD and KEEP show.
  void Prepare(const std::vector<Record>& lines, const Related& related = {}) {
    Old("bslinesa", 169, lines);
    Old("bsrecnm", 169, related.names);
    Old("bsrecrn", 169, related.remarks);
    Old("bsrecid", 169, related.ids);
    Old("bscob", 169, related.amounts);
    for (const char* table : {"bsrecnm", "bsrecrn", "bsrecid", "bscob"}) New(table, 169);
  }
  bool Convert() {
    // The result is held so that ExpectClosed runs after a failed conversion as well as after a
    // good one.
    const bool ok = ConvertLineDetails(in.call, old_dir, new_dir);
    ExpectClosed();
    return ok;
  }
  struct Result {
    RowList names, remarks, ids, amounts;
    // Compares the lists element by element, so the order of the records counts as well as their
    // contents.
    bool operator==(const Result&) const = default;
  };
  Result Read() {
    return {Rows("bsrecnm", kNameFields), Rows("bsrecrn", kRemarkFields), Rows("bsrecid", kIdFields),
            Rows("bscob", kCobFields)};
  }
};

// GoogleTest finds this by its name and argument type and uses it to show both results, one table
// a line, when a comparison fails.
void PrintTo(const LinesFixture::Result& r, std::ostream* out) {
  for (const RowList* rows : {&r.names, &r.remarks, &r.ids, &r.amounts}) {
    *out << "\n  {";
    for (const std::string& row : *rows) *out << " \"" << row << "\"";
    *out << " }";
  }
}

// Only the first comma divides. Before it stands the last name, the next word is the first name,
// and the rest is the middle name with its inner blanks kept. So "SMITH, JOHN, JR" gives the first
// name "JOHN," with its comma, and a text without a comma is all last name.
TEST(SplitPurchasedServiceName, Cases) {
  struct Case {
    const char* text;
    SplitName expected;
  } cases[] = {
      {"SMITH", {"SMITH", "", ""}},
      {"  VAN DER BERG  ", {"VAN DER BERG", "", ""}},
      {"SMITH, JOHN", {"SMITH", "JOHN", ""}},
      {"SMITH,JOHN", {"SMITH", "JOHN", ""}},
      {"DE LA CRUZ,  MARY ANN  LEE ", {"DE LA CRUZ", "MARY", "ANN  LEE"}},
      {"SMITH, JOHN, JR", {"SMITH", "JOHN,", "JR"}},
      {"SMITH,", {"SMITH", "", ""}},
      {" , JOHN Q", {"", "JOHN", "Q"}},
  };
  for (const Case& c : cases) {
    const SplitName got = SplitPurchasedServiceName(c.text);
    EXPECT_EQ(got.last, c.expected.last) << c.text;
    EXPECT_EQ(got.first, c.expected.first) << c.text;
    EXPECT_EQ(got.middle, c.expected.middle) << c.text;
  }
}

struct LineCase {
  const char* what;
  std::vector<Record> lines;
  Related related;
  LinesFixture::Result expected;
};

// A name needs a last name to give a record: " , JOHN" gives none. NM_ENTCD is 1 with a first name
// and 2 without, and in the second case the middle name and suffix are dropped, as for REF CLINIC.
// Narrative lines that are blank vanish without leaving a gap in the numbers, and a missing type
// becomes ADD.
TEST_F(LinesFixture, Cases) {
  // Five characters over the 80 of one remark, so it gives two records, of 80 and of 5.
  const std::string x85(85, 'x');
  // Numbers go to what is written, not to the field it came from: a second reference standing
  // alone gets 1, and so does a coinsurance whose deductible is zero. The reason code, 1 or 2,
  // still tells the two amounts apart.
  const std::vector<LineCase> cases = {
      {"purchased service names",
       {Line("1", "1", {{"LA_PURSVNM", "SMITH"}}), Line("1", "2", {{"LA_PURSVNM", "SMITH, JOHN"}}),
        Line("1", "3", {{"LA_PURSVNM", "DE LA CRUZ,  MARY ANN  LEE"}}),
        Line("1", "4", {{"LA_PURSVNM", " , JOHN"}}), Line("1", "5", {{"LA_PURSVNM", "SMITH,"}})},
       {},
       {{"1|PSSL|0|1|0|QB|2|SMITH|||", "1|PSSL|0|2|0|QB|1|SMITH|JOHN||",
         "1|PSSL|0|3|0|QB|1|DE LA CRUZ|MARY|ANN  LEE|", "1|PSSL|0|5|0|QB|2|SMITH|||"},
        {},
        {},
        {}}},
      {"ordering, referring and supervising names; a first name alone gives none",
       {Line("2", "1",
             {{"LA_ORDRLN", "ORD"}, {"LA_ORDRFN", "O"}, {"LA_ORDRMI", "M"}, {"LA_ORDRSX", "JR"},
              {"LA_REFRLN", "REF CLINIC"}, {"LA_REFRMI", "X"}, {"LA_REFRSX", "Y"},
              {"LA_SUPRFN", "SUP"}, {"LA_PURSVNM", "LAB"}})},
       {},
       {{"2|PSSL|0|1|0|QB|2|LAB|||", "2|ORDL|0|1|0|DK|1|ORD|O|M|JR", "2|REFL|0|1|0|DN|2|REF CLINIC|||"},
        {},
        {},
        {}}},
      {"narratives: lines, types and segments",
       {Line("3", "1", {{"LA_NRTV", "  one\r\ntwo\r\n\r\nthree\r\n"}}),
        Line("3", "2", {{"LA_NRTV", "K3 text"}, {"LA_NRTVTP", "K3"}}),
        Line("3", "3", {{"LA_NRTV", "\x7f\xe9\x7f"}}),
        Line("3", "4", {{"LA_NRTV", x85}, {"LA_NRTVTP", "PMT"}}),
        Line("3", "5", {{"LA_NRTV", " \r\n "}, {"LA_NRTVTP", "PMT"}})},
       {},
       {{},
        {"3|NKL|0|1|1|NTE|ADD|one", "3|NKL|0|1|2|NTE|ADD|two", "3|NKL|0|1|3|NTE|ADD|three",
         "3|NKL|0|2|1|K3|K3|K3 text", "3|NKL|0|4|1|NTE|PMT|" + std::string(80, 'x'),
         "3|NKL|0|4|2|NTE|PMT|xxxxx"},
        {},
        {}}},
      {"references: the second alone is numbered 1",
       {Line("4", "1", {{"LA_REFNO2", "R2"}, {"LA_REFTP2", "9F"}, {"LA_REFTP1", "XX"}}),
        Line("4", "2", {{"LA_REFNO1", "R1"}, {"LA_REFTP1", "F8"}, {"LA_REFNO2", "R2"}}),
        Line("4", "3", {{"LA_REFTP1", "F8"}, {"LA_REFTP2", "9F"}})},
       {},
       {{}, {}, {"4|MSCL|0|1|1|R2|9F", "4|MSCL|0|2|1|R1|F8", "4|MSCL|0|2|2|R2|"}, {}}},
      {"adjustments: a zero amount gives none",
       {Line("5", "1", {{"LA_DEDUCT", "0"}, {"LA_COINS", "5"}}),
        Line("5", "2", {{"LA_DEDUCT", "1.5"}, {"LA_COINS", "-2.25"}})},
       {},
       {{}, {}, {}, {"5|CL|1|1|1|PR|2|5.00", "5|CL|2|1|1|PR|1|1.50", "5|CL|2|1|2|PR|2|-2.25"}}},
      {"records already there for the line are not repeated; other lines are not held back",
       {Line("6", "1",
             {{"LA_ORDRLN", "NEW"}, {"LA_NRTV", "new text"}, {"LA_REFNO1", "NEW"}, {"LA_DEDUCT", "1"},
              {"LA_COINS", "2"}}),
        Line("6", "2", {{"LA_ORDRLN", "NEW2"}, {"LA_NRTV", "second"}, {"LA_REFNO1", "N2"}})},
       {{{{{"NM_CLAIM", "6"}, {"NM_TYPE", "ORDL"}, {"NM_SEQB", "1"}, {"NM_LNAME", "OLD"}}}},
        {{{{"RE_CLAIM", "6"}, {"RE_TYPE", "NKL"}, {"RE_SEQB", "1"}, {"RE_SEQC", "1"}, {"RE_NRTVA", "old"}}}},
        {{{{"ID_CLAIM", "6"}, {"ID_TYPE", "MSCL"}, {"ID_SEQB", "1"}, {"ID_SEQC", "1"}, {"ID_ID", "OLD"}}}},
        {{{{"CO_CLAIM", "6"}, {"CO_TYPE", "CL"}, {"CO_LNSEQA", "1"}, {"CO_LNSEQB", "1"}, {"CO_LNSEQC", "3"},
           {"CO_GRPCD", "PR"}, {"CO_RSNCD", "1"}, {"CO_AMOUNT", "9.99"}}},
         {{{"CO_CLAIM", "6"}, {"CO_TYPE", "CL"}, {"CO_LNSEQA", "2"}, {"CO_LNSEQB", "1"}, {"CO_LNSEQC", "7"},
           {"CO_GRPCD", "PR"}, {"CO_RSNCD", "2"}, {"CO_AMOUNT", "1"}}},
         {{{"CO_CLAIM", "6"}, {"CO_TYPE", "CL"}, {"CO_LNSEQA", "1"}, {"CO_LNSEQB", "2"}, {"CO_LNSEQC", "8"},
           {"CO_GRPCD", "PR"}, {"CO_RSNCD", "2"}, {"CO_AMOUNT", "1"}}}}},
       {{"6|ORDL||1||||OLD|||", "6|ORDL|0|2|0|DK|2|NEW2|||"},
        {"6|NKL||1|1|||old", "6|NKL|0|2|1|NTE|ADD|second"},
        {"6|MSCL||1|1|OLD|", "6|MSCL|0|2|1|N2|"},
        {"6|CL|1|1|3|PR|1|9.99", "6|CL|2|1|7|PR|2|1.00", "6|CL|1|2|8|PR|2|1.00", "6|CL|1|1|4|PR|2|2.00"}}},
      {"deleted lines give nothing; claim and line numbers at their widths",
       {Line("7", "1", {{"LA_ORDRLN", "GONE"}, {"LA_COINS", "1"}}, true),
        Line("9999999999", "999",
             {{"LA_SUPRLN", "S"}, {"LA_NRTV", "n"}, {"LA_REFNO1", "R"}, {"LA_DEDUCT", "1234567.99"}})},
       {},
       {{"9999999999|SUPL|0|999|0|DQ|2|S|||"},
        {"9999999999|NKL|0|999|1|NTE|ADD|n"},
        {"9999999999|MSCL|0|999|1|R|"},
        {"9999999999|CL|999|1|1|PR|1|1234567.99"}}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    Prepare(c.lines, c.related);
    ASSERT_TRUE(Convert());
    EXPECT_EQ(Read(), c.expected);
  }
}

// Fills every kind of detail at least once, so a fault in any of the four tables can show.
const std::vector<Record> kSomeLines = {
    Line("1", "1",
         {{"LA_PURSVNM", "LAB, ANN B"}, {"LA_ORDRLN", "ORD"}, {"LA_REFRLN", "REF"}, {"LA_REFRFN", "R"},
          {"LA_SUPRLN", "SUP"}, {"LA_NRTV", "a\r\nb"}, {"LA_REFNO1", "R1"}, {"LA_REFNO2", "R2"},
          {"LA_DEDUCT", "1"}, {"LA_COINS", "2"}}),
    Line("1", "2", {{"LA_ORDRLN", "ORD"}, {"LA_NRTV", std::string(200, 'n')}, {"LA_COINS", "3"}}),
    Line("2", "1", {{"LA_PURSVNM", "X"}, {"LA_REFNO2", "Q"}, {"LA_DEDUCT", "4"}}),
};

// At the end the type tag is walked too. It sorts by claim before type, which is why the PSSL of
// claim 2 comes after the SUPL of claim 1.
TEST_F(LinesFixture, SecondRunAddsNothing) {
  Prepare(kSomeLines);
  ASSERT_TRUE(Convert());
  const Result first = Read();
  // Four names from the first line and one from each of the others make 6. The remarks are "a",
  // "b" and 200 characters cut into 80, 80 and 40, so 5.
  EXPECT_EQ(first.names.size(), 6u);
  EXPECT_EQ(first.remarks.size(), 5u);
  EXPECT_EQ(first.ids.size(), 3u);
  EXPECT_EQ(first.amounts.size(), 4u);
  // The old lines are unchanged, so this run meets its own records and must recognise each of
  // them.
  ASSERT_TRUE(Convert());
  EXPECT_EQ(Read(), first);
  // The rebuilt indexes hold every record.
  EXPECT_EQ(testing::InTagOrder(engine, new_dir + "bsrecnm", "BY_TYPE", "NM_TYPE"),
            (RowList{"ORDL", "ORDL", "PSSL", "REFL", "SUPL", "PSSL"}));
}

TEST_F(LinesFixture, EmptyOldTableKeepsWhatIsThere) {
  Related related;
  related.names = {{{{"NM_CLAIM", "1"}, {"NM_TYPE", "PSSL"}, {"NM_SEQB", "1"}, {"NM_LNAME", "KEEP"}}}};
  Prepare({}, related);
  ASSERT_TRUE(Convert());
  // Fields the test did not fill stay empty, whereas converted records carry zeros there. The row
  // was thus passed through and not written anew.
  EXPECT_EQ(Read(), (Result{{"1|PSSL||1||||KEEP|||"}, {}, {}, {}}));
}

TEST_F(LinesFixture, FieldsTheOldTableLacksReadAsEmpty) {
  // Sets up the related tables; the line table is then written over with one lacking five fields.
  Prepare({});
  tools::TableShape shape = history.Before("bslinesa", 169);
  const std::vector<std::string> gone = {"LA_PURSVNM", "LA_NRTV", "LA_NRTVTP", "LA_REFNO2", "LA_COINS"};
  std::erase_if(shape.fields, [&](const xbase::FieldSpec& f) {
    return std::find(gone.begin(), gone.end(), f.name) != gone.end();
  });
  ASSERT_TRUE(testing::MakeTable(engine, old_dir + "bslinesa", shape.fields, shape.tags,
                                 {Line("1", "1", {{"LA_ORDRLN", "O"}, {"LA_REFNO1", "R"}, {"LA_DEDUCT", "1"}})}));
  ASSERT_TRUE(Convert());
  EXPECT_EQ(Read(), (Result{{"1|ORDL|0|1|0|DK|2|O|||"}, {}, {"1|MSCL|0|1|1|R|"}, {"1|CL|1|1|1|PR|1|1.00"}}));
}

TEST_F(LinesFixture, FailsWithoutWhatItReadsOrWrites) {
  struct Case {
    const char* what;
    std::function<void()> spoil;
  };
  // Puts an empty table of another shape in place of the one Prepare made. A failed ASSERT here
  // leaves only the lambda, not the test.
  const auto replace_new = [&](const std::string& table, tools::TableShape shape) {
    ASSERT_TRUE(testing::MakeTable(engine, new_dir + table, shape.fields, shape.tags, {}));
  };
  const std::vector<Case> cases = {
      {"no old line table",
       [&] {
         for (const char* ext : {".dbf", ".dbt", ".mdx"}) std::remove(in.At("install/update/backup/bslinesa").append(ext).c_str());
       }},
      {"a remark table without the segment field", [&] { replace_new("bsrecrn", history.Before("bsrecrn", 167)); }},
      {"a name table without its type tag",
       [&] {
         // The table opens and has all its fields, but BY_TYPE is gone.
         tools::TableShape shape = history.After("bsrecnm", 169);
         shape.tags = {{"OTHER", "NM_TYPE"}};
         replace_new("bsrecnm", shape);
       }},
      {"a claim number that cannot be read", [&] { Old("bslinesa", 169, {Line("", "1", {{"LA_ORDRLN", "O"}})}); }},
      {"a reference number wider than the identifier",
       [&] {
         tools::TableShape shape = history.After("bsrecid", 169);
         // "R1" needs two characters, so the conversion must fail and not store a cut "R".
         for (xbase::FieldSpec& f : shape.fields) {
           if (f.name == "ID_ID") f.length = 1;
         }
         replace_new("bsrecid", shape);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Prepare(kSomeLines);
    // Has to follow Prepare, which would otherwise write the spoiled table whole again.
    c.spoil();
    EXPECT_FALSE(Convert());
  }
}

// Every file operation of one conversion failing in turn: a run that
// answers true has written exactly what the clean run wrote.
TEST(LinesFaults, NoFaultPassesAsSuccess) {
  using testing::Op;
  // The run calls ConvertLineDetails itself and not Convert, so ExpectClosed is not part of it.
  const int failures = testing::SweepConversion<LinesFixture>(
      {Op::kOpenFile, Op::kRead, Op::kWrite, Op::kFlush, Op::kSize}, [](LinesFixture& f) { f.Prepare(kSomeLines); },
      [](LinesFixture& f) { return ConvertLineDetails(f.in.call, f.old_dir, f.new_dir); });
  // If no fault ever made a run fail, the sweep would have tested nothing.
  EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace tabmend::convert
