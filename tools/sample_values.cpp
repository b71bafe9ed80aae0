/*
 * Makes up field values by plain arithmetic on a record's position, so the same schema and record
 * number give the same text on each run. A SampleColumn picks its generator once, by field type
 * and, for text, by the first rule in kTextRules that fits the name. Value then shifts the record
 * number by the column's salt, calls the generator and cuts character text to the field. PlaceOf
 * supplies the position. Claim and line are never shifted, which lets the records of different
 * tables refer to the same claims.
 */
#include "tools/sample_values.h"

#include <array>
#include <initializer_list>
#include <span>
#include <string_view>

namespace tabmend::tools {

namespace {

using Place = SamplePlace;
using Spec = xbase::FieldSpec;
using Generator = std::string (*)(const Spec&, const Place&);

// Choice n, counting round.
std::string Pick(std::span<const std::string_view> choices, long n) {
  // The list must not be empty, as the size is the divisor, and n must not be negative. With 5
  // choices, n = 7 takes index 2.
  return std::string(choices[static_cast<std::size_t>(n) % choices.size()]);
}
// Lets callers write the choices in braces. The braced list lives only for the call, which is
// enough because the result is a string of its own.
std::string Pick(std::initializer_list<std::string_view> choices, long n) {
  return Pick(std::span<const std::string_view>(choices.begin(), choices.size()), n);
}

// Gives exactly `width` digits: shorter numbers get leading zeros and longer ones keep their last
// digits. Digits(7, 3) is "007" and Digits(12345, 3) is "345". The sign is dropped.
std::string Digits(long value, int width) {
  std::string text = std::to_string(value < 0 ? -value : value);
  if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), '0');
  return text.substr(text.size() - width);
}

// --- Text fields ------------------------------------------------------------

constexpr std::array<std::string_view, 12> kLastNames = {
    "SMITH", "JOHNSON", "O'BRIEN", "GARCIA", "MILLER-DAVIS", "NGUYEN",
    "", "WILLIAMS", "VAN DER BERG", "BROWN", "MARTINEZ", "ANDERSON"};
constexpr std::array<std::string_view, 10> kFirstNames = {
    "JOHN", "MARY", "", "ROBERT", "PATRICIA", "JAMES", "LINDA", "MICHAEL", "", "ELIZABETH"};

std::string LastName(const Spec&, const Place& p) { return Pick(kLastNames, p.record); }
// A step of 3 shares no factor with the 10 names, so all of them are still reached, but in another
// order than the record number gives. Record 11 takes index 33 % 10 = 3, "ROBERT".
std::string FirstName(const Spec&, const Place& p) { return Pick(kFirstNames, p.record * 3); }
std::string Initial(const Spec&, const Place& p) {
  return Pick({"A", "", "J", "M", "R"}, p.record);
}
std::string Suffix(const Spec&, const Place& p) {
  return Pick({"", "JR", "", "III", "MD"}, p.record);
}
std::string FullName(const Spec&, const Place& p) {
  return Pick({"DOE, JANE A", "LABCORP EAST", "ROE,RICHARD",
                                               "", "KING, MARTIN LUTHER JR"},
              p.record);
}
std::string OrganisationName(const Spec&, const Place& p) {
  return Pick({"GENERAL HOSPITAL", "MEDICARE PART B",
                                               "BLUE CROSS OF THE VALLEY", "ST. MARY CLINIC"},
              p.record);
}

// Provider numbers of every shape the identifier conversions tell apart:
// UPIN (letters then digits, six characters), Medicare provider number (a
// "0" in the third place), tax identifiers, NPIs, and none at all.
std::string ProviderNumber(const Spec&, const Place& p) {
  const long n = p.record;
  // The remainder picks the shape and n itself the digits, so seven records in a row show each
  // shape once. For n = 9 the remainder is 2 and the value is 9 * 7919 + 100000000 = 100071271.
  switch (n % 7) {
    case 0: return "A" + Digits(n * 13, 5);
    case 1: return "AB0" + Digits(n, 3);
    case 2: return Digits(n * 7919 + 100000000, 9);
    case 3: return "1" + Digits(n * 104729, 9);
    case 4: return "";
    case 5: return "ABC" + Digits(n, 3);
    default: return "12" + Digits(n, 4);
  }
}
std::string TaxId(const Spec&, const Place& p) {
  // One record in three has no tax identifier: 5 % 3 is 2 and gives a blank, while record 4 gives
  // 200031676.
  return p.record % 3 == 2 ? std::string() : Digits(p.record * 7919 + 200000000, 9);
}
std::string Npi(const Spec&, const Place& p) { return "1" + Digits(p.record * 104729, 9); }
std::string Upin(const Spec&, const Place& p) { return "AB" + Digits(p.record, 4); }

// Qualifiers: one character ("S" social security, "E" employer and odd
// ones) or two ("1C" Medicare, "1G" UPIN, ...); often none.
std::string Qualifier(const Spec& f, const Place& p) {
  // A field one character wide needs its own choices, because Value would cut both "1C" and "1G"
  // down to "1".
  if (f.length <= 1) return Pick({"S", "E", "", "s", "X"}, p.record);
  return Pick({"1C", "", "1G", "24", "0B", "E"}, p.record);
}

std::string PayerSequence(const Spec&, const Place& p) {
  // Record and line both grow by one between the two records of a claim, so the index moves by 2
  // of 4 and the two get different sequences. Sums of 4 and 6, for example, give "01" and "03".
  return Pick({"01", "02", "03", "01"}, p.record + p.line);
}
std::string LineOfBusiness(const Spec&, const Place& p) {
  return Pick({"MCB", "MCA", "COM", "mca", ""}, p.record);
}
// Built from the claim and not the record, so that patient id fields agree across columns and
// tables. Claim 12 gives "P0000012".
std::string PatientId(const Spec&, const Place& p) { return "P" + Digits(p.claim, 7); }
std::string PatientControlNumber(const Spec&, const Place& p) {
  // This too follows the claim alone: claim 12 gives 12 * 31 = 372 and thus "PCN000000372".
  return "PCN" + Digits(p.claim * 31, 9);
}
std::string Diagnosis(const Spec&, const Place& p) {
  return Pick({"4019", "25000", "V5789", "", "E119", "J449"}, p.record);
}
std::string Procedure(const Spec&, const Place& p) {
  return Pick({"99213", "A0428", "J1100", "E0260", "71020"}, p.record);
}
std::string Reference(const Spec&, const Place& p) {
  return p.record % 3 == 0 ? std::string() : "REF" + Digits(p.record * 977, 8);
}
std::string Email(const Spec&, const Place& p) {
  return "billing" + std::to_string(p.record) + "@example.org";
}

// One line of the lookup from field name to generator. Among suffix rules, a longer one must stand
// before a shorter one that it ends with: TAXID and FAC_ID before ID, LNAME before NAME. Otherwise
// the shorter rule would take those fields.
struct TextRule {
  bool suffix;  // otherwise the whole name
  std::string_view name;
  Generator make;
};

// First match wins; whole names come before the suffixes they would match.
const TextRule kTextRules[] = {
    {false, "ID_TYPE", [](const Spec&, const Place& p) { return Pick({"ATTC", "OPRC", "FACC", "MSCP", "REFC", "MSCL"}, p.record); }},
    {false, "NM_TYPE", [](const Spec&, const Place& p) { return Pick({"REFC", "PSSL", "ORDL", "REFL", "SUPL"}, p.record); }},
    {false, "RE_TYPE", [](const Spec&, const Place& p) { return Pick({"PWC", "NKL"}, p.record); }},
    {false, "CO_TYPE", [](const Spec&, const Place& p) { return Pick({"MP", "CP", "MS", "CS", "CL"}, p.record); }},
    {false, "CD_TYPE", [](const Spec&, const Place& p) { return Pick({"V", "V", "C", "O"}, p.record); }},
    {false, "CD_SEQ", [](const Spec&, const Place& p) { return Digits(p.line, 2); }},
    {false, "CD_CODE", [](const Spec&, const Place& p) { return Pick({"80", "81", "01", "A1", "83"}, p.record); }},
    {false, "ID_IDTP", [](const Spec&, const Place& p) { return Pick({"24", "34", "1G", "LU", "1J", ""}, p.record); }},
    {false, "NM_QUAL", [](const Spec&, const Place& p) { return Pick({"DN", "QB", "DK", "DQ"}, p.record); }},
    {false, "NM_ENTCD", [](const Spec&, const Place& p) { return Pick({"1", "2"}, p.record); }},
    {false, "RE_SEGID", [](const Spec&, const Place& p) { return Pick({"PWK", "NTE", "K3"}, p.record); }},
    {false, "RE_PWRTC", [](const Spec&, const Place& p) { return Pick({"B2", "EB", "77"}, p.record); }},
    {false, "RE_PWATC", [](const Spec&, const Place& p) { return Pick({"BM", "FX", "AA"}, p.record); }},
    {false, "RE_NTTYP", [](const Spec&, const Place& p) { return Pick({"ADD", "K3"}, p.record); }},
    {false, "CO_GRPCD", [](const Spec&, const Place& p) { return Pick({"PR", "CO"}, p.record); }},
    {false, "CO_RSNCD", [](const Spec&, const Place& p) { return Pick({"1", "2", "45"}, p.record); }},
    {false, "CO_AMTCD", [](const Spec&, const Place& p) { return Pick({"B6", "D"}, p.record); }},
    {false, "C_DOCIND", [](const Spec&, const Place& p) { return Pick({"1", "2", "3", "L", "M", "", "x"}, p.record); }},
    {false, "C_DOCTYPE", [](const Spec&, const Place& p) { return Pick({"A", "B", "K", "T", "", "3", "b"}, p.record); }},
    {false, "C_DOCACN", [](const Spec&, const Place& p) { return p.record % 2 ? "ACN" + Digits(p.record, 7) : std::string(); }},
    {false, "C_PAYER_S", PayerSequence},
    {false, "CP_MSPTYP", [](const Spec&, const Place& p) { return Pick({"12", "", "43", "47"}, p.record); }},
    {false, "CP_INSTYP", [](const Spec&, const Place& p) { return Pick({"", "12", "MB"}, p.record); }},
    {false, "LA_NRTVTP", [](const Spec&, const Place& p) { return Pick({"", "K3", "ADD"}, p.record); }},
    {false, "LA_PURSVNM", FullName},
    {false, "S_TYPE", [](const Spec&, const Place& p) { return Pick({"1", "2", " 1", "01"}, p.record); }},
    {false, "S_OUTPUT", [](const Spec&, const Place& p) { return Pick({"A", "P"}, p.record); }},
    {false, "P_POAREQD", [](const Spec&, const Place& p) { return Pick({"", "N", "Y"}, p.record); }},
    {false, "P_ID", [](const Spec&, const Place& p) { return "AB0" + Digits(p.record, 3); }},
    {false, "UPIN", Upin},
    {false, "PT_MSA", [](const Spec&, const Place& p) { return Pick({"5120", "", "0520", "1123"}, p.record); }},
    {false, "PT_CBSA", [](const Spec&, const Place& p) { return Pick({"", "33460", "", "12060"}, p.record); }},
    {false, "LASTNAME", LastName},
    {false, "FIRSTNAME", FirstName},
    {false, "TAXONOMY", [](const Spec&, const Place& p) { return Pick({"207Q00000X", "261QR1300X"}, p.record); }},
    {true, "PAYSEQ", PayerSequence},
    {true, "PAYID", [](const Spec& f, const Place& p) { return f.length <= 2 ? PayerSequence(f, p) : "PY" + Digits(p.record % 40, 4); }},
    {true, "_LOB", LineOfBusiness},
    {true, "PAYLOB", LineOfBusiness},
    {true, "ANSIVER", [](const Spec&, const Place& p) { return Pick({"004010", "003051"}, p.record); }},
    {true, "ANSIVDN", [](const Spec&, const Place& p) { return Pick({"004010", ""}, p.record); }},
    {true, "ANSIV", [](const Spec&, const Place& p) { return Pick({"004010", "003070", ""}, p.record); }},
    {true, "NPI", Npi},
    {true, "UPN", Upin},
    {true, "TAXID", TaxId},
    {true, "TXID", TaxId},
    {true, "PATID", PatientId},
    {true, "PT_ID", PatientId},
    {true, "PCN", PatientControlNumber},
    {true, "LN", LastName},
    {true, "LNAME", LastName},
    {true, "L_NAME", LastName},
    {true, "FN", FirstName},
    {true, "FNAME", FirstName},
    {true, "F_NAME", FirstName},
    {true, "MI", Initial},
    {true, "SX", Suffix},
    {true, "SUFX", Suffix},
    {true, "NAME", OrganisationName},
    {true, "ATTEND", ProviderNumber},
    {true, "OPERPHYS", ProviderNumber},
    {true, "OTHER", ProviderNumber},
    {true, "SUPR", ProviderNumber},
    {true, "ORDR", ProviderNumber},
    {true, "REFR", ProviderNumber},
    {true, "CPPROV", ProviderNumber},
    {true, "PURSVCID", ProviderNumber},
    {true, "ANSIID", ProviderNumber},
    {true, "ID_ID", ProviderNumber},
    {true, "FACID", ProviderNumber},
    {true, "FAC_ID", [](const Spec&, const Place& p) { return "FAC" + Digits(p.record, 5); }},
    {true, "ID", [](const Spec& f, const Place& p) { return f.length >= 9 ? TaxId(f, p) : ProviderNumber(f, p); }},
    {true, "TP", Qualifier},
    {true, "IDTP", Qualifier},
    {true, "Q", Qualifier},
    {true, "DIAG", Diagnosis},
    {true, "PROCCD", Procedure},
    {true, "REVCD", [](const Spec&, const Place& p) { return Pick({"0450", "0250", "0300", "0636"}, p.record); }},
    {true, "MOD1", [](const Spec&, const Place& p) { return Pick({"", "25", "RT", "QW"}, p.record); }},
    {true, "POS", [](const Spec&, const Place& p) { return Pick({"11", "21", "41"}, p.record); }},
    {true, "TOB", [](const Spec&, const Place& p) { return Pick({"131", "111", "721"}, p.record); }},
    {true, "NDC", [](const Spec&, const Place& p) { return Digits(p.record * 48271 + 10000000000L, 11); }},
    {true, "PRIAUT", Reference},
    {true, "REFNO", Reference},
    {true, "INSID", [](const Spec&, const Place& p) { return Digits(p.claim * 7, 9) + "A"; }},
    {true, "EMAIL", Email},
    {true, "EADDR", Email},
    {true, "CNTRY", [](const Spec&, const Place& p) { return Pick({"", "US", "CA"}, p.record); }},
    {true, "NRTVA", [](const Spec&, const Place& p) { return Pick({"PATIENT WAS SEEN IN THE ER", "ACN0000123"}, p.record); }},
};

// Suffixes are matched against the name without its trailing digits, so
// that C_ODIAG12 is a diagnosis and CP_PRIATP2 a qualifier.
bool Matches(const TextRule& rule, std::string_view name) {
  // Whole names are compared with their digits left on, because the stripping below applies to
  // suffix rules only.
  if (!rule.suffix) return name == rule.name;
  while (!name.empty() && name.back() >= '0' && name.back() <= '9') name.remove_suffix(1);
  // The length test comes first, since the subtraction is unsigned and would wrap for a name
  // shorter than the suffix.
  return name.size() >= rule.name.size() && name.substr(name.size() - rule.name.size()) == rule.name;
}

// Codes and flags of no particular meaning.
std::string PlainText(const Spec& f, const Place& p) {
  // A narrow field would show only the start of its name, the same in each record, so it gets the
  // last digits of the record number instead: length 2 and record 123 give "23".
  if (f.length <= 3) return Digits(p.record, f.length);
  return f.name + " " + std::to_string(p.record);
}

// Searches the rules in order and falls back to PlainText. The SampleColumn constructor calls it,
// so the search runs once per column and not once per value.
Generator TextGenerator(const Spec& f) {
  for (const TextRule& rule : kTextRules) {
    if (Matches(rule, f.name)) return rule.make;
  }
  return PlainText;
}

// --- Numbers, dates, memos --------------------------------------------------

bool IsClaimField(std::string_view name) {
  // Unlike the test in RecordsPerClaim, this one includes a plain "CLAIM", as both the key and the
  // references to it must carry the same number.
  return name == "CLAIM" || (name.size() > 6 && name.substr(name.size() - 6) == "_CLAIM");
}
// Compares the name as it is. Trailing digits are not stripped here, unlike in Matches.
bool EndsWith(std::string_view name, std::string_view end) {
  return name.size() >= end.size() && name.substr(name.size() - end.size()) == end;
}

std::string Number(const Spec& f, const Place& p) {
  // Keys come before the general arithmetic: they must depend on claim and line alone, or records
  // of different tables would not meet.
  if (IsClaimField(f.name)) return std::to_string(SampleClaimNumber(p.claim));
  // "LNSEQA" has to be tested here, ahead of the "SEQA" test below, which it would also satisfy
  // and which returns 0 instead of the line.
  if (f.name == "LINE" || EndsWith(f.name, "_LINE") || EndsWith(f.name, "SEQB") ||
      EndsWith(f.name, "LNSEQA")) {
    return std::to_string(p.line);
  }
  if (EndsWith(f.name, "SEQA")) return "0";
  if (EndsWith(f.name, "SEQC") || EndsWith(f.name, "LNSEQB")) return std::to_string(p.line);
  // Digits left of the decimal point, with one place taken off for the point itself: length 10
  // with 2 decimals leaves 10 - 3 = 7.
  const int whole = f.length - (f.decimals > 0 ? f.decimals + 1 : 0);
  long limit = 1;
  // Amounts stay below 10000, counts below the field's width.
  const long most = f.decimals > 0 ? 10000L : 100000000L;
  // Stops one digit short of the room there is. Three whole digits give a limit of 100 and so
  // values up to 99, while seven digits with decimals stop at 10000.
  for (int i = 0; i < whole - 1 && limit < most; ++i) limit *= 10;
  // Every fifth value is 0: amounts and counts of 0 mean "none" to the
  // conversions.
  const long n = p.record % 5 == 4 ? 0 : (p.record * 7919 + 13) % limit;
  if (f.decimals <= 0) return std::to_string(n);
  long scale = 1;
  for (int i = 0; i < f.decimals; ++i) scale *= 10;
  // The fraction is padded to the full number of decimals, since 2 hundredths must read "02".
  // Record 46 with 2 decimals and a limit of 10000 gives 4287 and 1702 % 100 = 2, so "4287.02".
  const long fraction = (p.record * 37) % scale;
  return std::to_string(n) + "." + Digits(fraction, f.decimals);
}

// A date between 2003 and 2010, as YYYYMMDD.
std::string Date(const Place& p) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The day is counted from 1 January 2003, starting at 0. The highest, 2899, falls in December
  // 2010, which keeps the result inside the stated years. Within them, division by 4 alone finds
  // the leap years.
  long day = (p.record * 37 + p.claim) % 2900;
  int year = 2003;
  for (;;) {
    const int length = year % 4 == 0 ? 366 : 365;
    if (day < length) break;
    day -= length;
    ++year;
  }
  int month = 0;
  for (;; ++month) {
    // February gets its extra day here. Day 424 leaves 59 after 2003, then 28 after January 2004,
    // which is below 29, so the result is "20040229".
    const int length = kDays[month] + (month == 1 && year % 4 == 0 ? 1 : 0);
    if (day < length) break;
    day -= length;
  }
  return std::to_string(year) + Digits(month + 1, 2) + Digits(day + 1, 2);
}

std::string Memo(const Spec& f, const Place& p) {
  // Goes through the forms a memo can take: none, several lines, blank lines with a tab, one long
  // line, and white space only. The empty one is never assigned by WriteTable, so that record
  // keeps its blank memo.
  switch (p.record % 6) {
    case 0: return "";
    case 1: return "Patient transported from home to General Hospital.\r\nStretcher required.";
    case 2: return "\r\n" + f.name + " for claim " + std::to_string(SampleClaimNumber(p.claim)) +
                   ",\tline " + std::to_string(p.line) + "\r\n\r\nSecond paragraph.\r\n";
    case 3: return "Patient was unable to sit upright during transport due to a recent hip "
                   "fracture and required two attendants for the transfer.";
    case 4: return "  \t\r\n  ";
    default: return "Line one\r\nLine two\r\nLine three";
  }
}

std::string Logical(const Spec&, const Place& p) { return p.record % 2 ? "T" : "F"; }
std::string DateOf(const Spec&, const Place& p) { return Date(p); }

}  // namespace

SamplePlace PlaceOf(long record, int per_claim) {
  SamplePlace place;
  place.record = record;
  place.claim = per_claim <= 1 ? record : (record + per_claim - 1) / per_claim;
  place.line = per_claim <= 1 ? 1 : static_cast<int>((record - 1) % per_claim) + 1;
  return place;
}

long SampleClaimNumber(long claim) {
  // Claims divisible by 3 keep their small number and the others go above 2147483647, the largest
  // signed 32-bit value, so both sizes occur. Claim 3 stays 3 and claim 4 becomes 3000000008. The
  // two ranges do not meet for sample counts below three billion, so numbers stay unique.
  return claim % 3 == 0 ? claim : 3000000000L + claim * 2;
}

SampleColumn::SampleColumn(const xbase::FieldSpec& field) : field_(field) {
  // Each field walks through its choices from its own starting point, so
  // that the fields of one record do not all take the same choice.
  for (char c : field.name) salt_ += static_cast<unsigned char>(c) * 7;
  // Character fields and types not named here go to the text rules.
  switch (field.type) {
    case 'N':
    case 'F': make_ = Number; break;
    case 'D': make_ = DateOf; break;
    case 'L': make_ = Logical; break;
    case 'M': make_ = Memo; break;
    default: make_ = TextGenerator(field);
  }
}

std::string SampleColumn::Value(const SamplePlace& record_place) const {
  SamplePlace place = record_place;
  // Only the copy's record number is shifted, and claim and line stay as they are so that keys
  // still match. With a salt of 1078, record 1 becomes 1079, and LastName takes index 1079 % 12 =
  // 11, "ANDERSON".
  place.record += salt_;
  std::string text = make_(field_, place);
  // Generators may return more than a character field holds: "MILLER-DAVIS" in a field of 10
  // becomes "MILLER-DAV". Other types pass through uncut, so memos keep their full text.
  if (field_.type == 'C' && static_cast<int>(text.size()) > field_.length) text.resize(field_.length);
  return text;
}

}  // namespace tabmend::tools
