// The provider identifier conversions on tables of the structures before and
// after their updates: old records as field values in, identifier records
// and changed claim records out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion_folders.h"
#include "convert/identifier_rules.h"
#include "convert/provider_ids.h"
#include "support/fault_sweep.h"

namespace tabmend::convert {
namespace {

using testing::ConversionFolders;
using testing::Record;
using Values = std::map<std::string, std::string>;

// An identifier record as "claim type seqa seqb seqc id qualifier", blanks
// trimmed, an empty qualifier as "-".
std::string Id(const std::string& claim, const std::string& type, int seqb, int seqc,
               const std::string& id, const std::string& qualifier) {
  // The literal " 0 " is the expected ID_SEQA, so a record written with another value there fails
  // the comparison. Id("1", "REFC", 0, 1, "123456789", "34") gives "1 REFC 0 0 1 123456789 34".
  return claim + " " + type + " 0 " + std::to_string(seqb) + " " + std::to_string(seqc) + " " +
         id + " " + (qualifier.empty() ? "-" : qualifier);
}

// Gives the table's records in the same text form as Id, in the order Read returns them. The tests
// compare whole lists, so a missing, extra or misplaced record fails them as well as a wrong
// value.
std::vector<std::string> Ids(ConversionFolders& f, const std::string& table) {
  std::vector<std::string> out;
  for (const Values& r : f.Read(table)) {
    // at() throws when the field is missing, so a table without ID_IDTP cannot pass for one with
    // empty qualifiers.
    const std::string q = r.at("ID_IDTP");
    // A record with the "*" key gets " deleted" at its end. Id never produces that suffix, so an
    // expected list also proves that no deleted record is left in the table.
    out.push_back(r.at("ID_CLAIM") + " " + r.at("ID_TYPE") + " " + r.at("ID_SEQA") + " " +
                  r.at("ID_SEQB") + " " + r.at("ID_SEQC") + " " + r.at("ID_ID") + " " +
                  (q.empty() ? "-" : q) + (r.count("*") ? " deleted" : ""));
  }
  return out;
}

// An identifier record already in the table, of claim level.
Record IdRecord(const char* claim, const char* type, const char* value, bool deleted = false) {
  // ID_IDTP is left out, so such a record shows "-" as its qualifier when Ids reads it back.
  return {{{"ID_CLAIM", claim}, {"ID_TYPE", type}, {"ID_SEQA", "0"}, {"ID_SEQB", "0"},
           {"ID_SEQC", "1"}, {"ID_ID", value}},
          deleted};
}

// The values are taken by copy, so the claim number can be added without changing a map that the
// caller uses again.
Record Claim(const std::string& claim, Values values, bool deleted = false) {
  values["CLAIM"] = claim;
  return {values, deleted};
}

// The same for a service line. The line number matters to the results, since the conversions of
// line records put it into ID_SEQB.
Record Line(const std::string& claim, int line, Values values) {
  values["CLAIM"] = claim;
  values["LINE"] = std::to_string(line);
  return {values, false};
}

// One to three capital letters and then digits, six characters in all. ConvertLineProviderIds
// depends on this shape when it gives a qualifier to identifiers that have none.
TEST(UpinShape, LettersThenDigitsInSixCharacters) {
  // The cases sit on the edges of the rule: "ABCD12" has one letter too many, and '@', '[', '/'
  // and ':' are the characters just outside 'A' to 'Z' and '0' to '9', which catch a range check
  // that is off by one.
  struct Case {
    const char* text;
    bool upin;
  } cases[] = {
      {"A12345", true},   {"AB1234", true},   {"ABC123", true},  {"Z99999", true},
      {"ABCD12", false},  {"a12345", false},  {"Ab1234", false}, {"123456", false},
      {"A1234", false},   {"A123456", false}, {"A1234B", false}, {"AB12C4", false},
      {"ABCDEF", false},  {"", false},        {"A 1234", false}, {"@12345", false},
      {"[12345", false},  {"A1234/", false},  {"A1234:", false},
  };
  for (const Case& c : cases) EXPECT_EQ(HasUpinShape(c.text), c.upin) << c.text;
}

// Claim level: a tax identifier needs its type, only "S" is a social
// security number, the provider number keeps its qualifier as read, and
// the numbering closes up when the tax record is left out.
TEST(ReferringFacilityIds, ClaimLevelQualifierRules) {
  ConversionFolders f;
  // In claim 3 the lower-case "s" is not "S" and gives "24", as does the unknown "X" in claim 8.
  // Claim 4 has no type, so its tax identifier is dropped and B22222 takes number 1 instead of 2.
  // The blank type in claim 7 counts as missing too, and " D4 \t" loses its blanks and tab.
  ASSERT_TRUE(f.Old("bsclaim", 115, {
      Claim("1", {{"C_REFTAXID", "123456789"}, {"C_REFTAXTP", "S"}, {"C_REFUPIN", "A12345"}, {"C_REFIDTP", "1G"}}),
      Claim("2", {{"C_REFTAXID", "223456789"}, {"C_REFTAXTP", "E"}}),
      Claim("3", {{"C_REFTAXID", "323456789"}, {"C_REFTAXTP", "s"}}),
      Claim("4", {{"C_REFTAXID", "423456789"}, {"C_REFUPIN", "B22222"}, {"C_REFIDTP", "1G"}}),
      Claim("5", {{"C_REFTAXID", "   "}, {"C_REFTAXTP", "S"}, {"C_REFUPIN", "  "}, {"C_REFIDTP", "1G"}}),
      Claim("6", {{"C_REFTAXTP", "S"}, {"C_REFUPIN", "C33333"}}),
      Claim("7", {{"C_REFTAXID", " 723456789 "}, {"C_REFTAXTP", " "}, {"C_REFUPIN", " D4 \t"}}),
      Claim("8", {{"C_FACTAXID", "823456789"}, {"C_FACTAXTP", "X"}, {"C_FACID", "F1"}, {"C_FACIDTP", "ZZ"},
                  {"C_REFUPIN", "R8"}}),
      Claim("9", {}),
  }));
  // The identifier table starts empty, so whatever is read back was written by the conversion.
  ASSERT_TRUE(f.New("bsrecid", 115, {}));
  ASSERT_TRUE(ConvertReferringFacilityIds(f.in.call, f.old_folder, f.new_folder));
  // The tax identifier comes before the provider number within a role, and the referring role
  // before the facility. ID_SEQC starts at 1 again for each role, as the two pairs of claims 1 and
  // 8 show. Claims 5 and 9 have nothing to give and are absent.
  EXPECT_EQ(Ids(f, "bsrecid"), (std::vector<std::string>{
      Id("1", "REFC", 0, 1, "123456789", "34"), Id("1", "REFC", 0, 2, "A12345", "1G"),
      Id("2", "REFC", 0, 1, "223456789", "24"),
      Id("3", "REFC", 0, 1, "323456789", "24"),
      Id("4", "REFC", 0, 1, "B22222", "1G"),
      Id("6", "REFC", 0, 1, "C33333", ""),
      Id("7", "REFC", 0, 1, "D4", ""),
      Id("8", "REFC", 0, 1, "R8", ""),
      Id("8", "FACC", 0, 1, "823456789", "24"), Id("8", "FACC", 0, 2, "F1", "ZZ"),
  }));
}

// Line level: "1G" only when both identifiers are there and neither has a
// qualifier, then one-character qualifiers become "34" or "24" and longer
// ones stay.
TEST(LineProviderIds, LineLevelQualifierRules) {
  ConversionFolders f;
  ASSERT_TRUE(f.Old("bslinesa", 117, {
      Line("10", 1, {{"LA_SUPR", "A12345"}, {"LA_SUPRUPN", "123456789"}}),
      Line("10", 2, {{"LA_SUPR", "A12345"}}),
      Line("10", 3, {{"LA_SUPR", "AB1234"}, {"LA_SUPRUPN", "ABC123"}}),
      Line("10", 4, {{"LA_SUPR", "X1"}, {"LA_SUPRTP", "E"}, {"LA_SUPRUPN", "Y2"}, {"LA_SUPRUTP", "1C"}}),
      Line("10", 5, {{"LA_SUPRUPN", "Z3"}, {"LA_SUPRUTP", "S"}}),
      Line("10", 6, {{"LA_SUPR", "A12345"}, {"LA_SUPRUPN", "B12345"}, {"LA_SUPRUTP", "E"}}),
      Line("10", 7, {{"LA_FACID", "F9"}, {"LA_FACTXID", "123456789"}, {"LA_FACTXTP", "s"}}),
      Line("10", 8, {{"LA_ORDR", "O1"}, {"LA_ORDRTP", "  "}, {"LA_REFRUPN", "R2"}, {"LA_REFRUTP", "1G"},
                     {"LA_SUPR", "  "}, {"LA_SUPRTP", "S"}}),
      Line("11", 1, {{"LA_SUPR", "a12345"}, {"LA_SUPRUPN", "A1234"}}),
  }));
  ASSERT_TRUE(f.New("bsrecid", 117, {}));
  ASSERT_TRUE(ConvertLineProviderIds(f.in.call, f.old_folder, f.new_folder));
  EXPECT_EQ(Ids(f, "bsrecid"), (std::vector<std::string>{
      Id("10", "SUPL", 1, 1, "A12345", "1G"), Id("10", "SUPL", 1, 2, "123456789", ""),
      Id("10", "SUPL", 2, 1, "A12345", ""),
      Id("10", "SUPL", 3, 1, "AB1234", "1G"), Id("10", "SUPL", 3, 2, "ABC123", "1G"),
      Id("10", "SUPL", 4, 1, "X1", "24"), Id("10", "SUPL", 4, 2, "Y2", "1C"),
      Id("10", "SUPL", 5, 1, "Z3", "34"),
      Id("10", "SUPL", 6, 1, "A12345", ""), Id("10", "SUPL", 6, 2, "B12345", "24"),
      Id("10", "FACL", 7, 1, "F9", ""), Id("10", "FACL", 7, 2, "123456789", "24"),
      Id("10", "ORDL", 8, 1, "O1", ""), Id("10", "REFL", 8, 1, "R2", "1G"),
      Id("11", "SUPL", 1, 1, "a12345", ""), Id("11", "SUPL", 1, 2, "A1234", ""),
  }));
}

TEST(PurchasedServiceIds, OneRecordPerLineWithAnIdentifier) {
  ConversionFolders f;
  ASSERT_TRUE(f.Old("bslines", 116, {
      Line("20", 1, {{"L_PURSVCTP", "1G"}}),
      Line("20", 2, {{"L_PURSVCID", "P1"}, {"L_PURSVCTP", "S"}}),
      Line("20", 3, {{"L_PURSVCID", " P2 "}}),
      Line("21", 12, {{"L_PURSVCID", "P3"}, {"L_PURSVCTP", "1C"}}),
  }));
  ASSERT_TRUE(f.New("bsrecid", 116, {}));
  ASSERT_TRUE(ConvertPurchasedServiceIds(f.in.call, f.old_folder, f.new_folder));
  EXPECT_EQ(Ids(f, "bsrecid"), (std::vector<std::string>{
      Id("20", "PSSL", 2, 1, "P1", "S"),
      Id("20", "PSSL", 3, 1, "P2", ""),
      Id("21", "PSSL", 12, 1, "P3", "1C"),
  }));
}

// The physician slots of one claim: which are present (a last name or a
// provider number), and what the conversion makes of them.
struct PhysicianCase {
  // Label for the failure message, naming the slots that make the case special.
  const char* what;
  // The attending slot has no flag because Physicians fills it in every case.
  bool operating, other1, other2;
  // Last names in the new record's operating and other-1 slots afterwards.
  const char* new_operating;
  // These hold the short name of the slot that the value came from, such as "o1". The test adds
  // "-last" or "-first" to get the stored text.
  const char* new_other1;
  // Whose identifiers the operating and other roles get ("" for none).
  const char* oprc;
  // The short name again, to which the test adds "#" to get the provider number.
  const char* othc;
};

// Each present slot S of claim C: last name "S-last", first "S-first",
// middle "M", provider number "S#" with qualifier "1G".
Values Slot(const std::string& prefix, const std::string& number, const std::string& qualifier,
            const std::string& name) {
  // The number and qualifier fields are passed in full because they do not follow from the prefix:
  // the operating names start with C_OPERP while the number is in C_OPERPHYS. Since the values
  // carry the slot's short name, a test can tell where a moved value came from. The middle initial
  // is the one exception.
  return {{prefix + "LN", name + "-last"}, {prefix + "FN", name + "-first"}, {prefix + "MI", "M"},
          {number, name + "#"}, {qualifier, "1G"}};
}

// A slot that is not asked for leaves its fields out of the map altogether. merge keeps a key that
// is already there, which does not matter here as the slots share no field names.
Values Physicians(bool operating, bool other1, bool other2) {
  Values v = Slot("C_ATTEND", "C_ATTEND", "C_ATTENDQ", "att");
  if (operating) v.merge(Slot("C_OPERP", "C_OPERPHYS", "C_OPERQ", "op"));
  if (other1) v.merge(Slot("C_OTHER1", "C_OTHER1", "C_OTHER1Q", "o1"));
  if (other2) v.merge(Slot("C_OTHER2", "C_OTHER2", "C_OTHER2Q", "o2"));
  return v;
}

TEST(PhysicianIds, NamesMoveUpIntoEmptySlotsAndTheRolesFollowThem) {
  // The moves depend on other-2 being present. With the operating slot empty, o1 moves to
  // operating and o2 to other-1. With both empty, o2 goes to other-1 and operating stays empty. An
  // other-1 on its own stays where it is. With all three present nothing moves, and the
  // identifiers of o2 are not written under either role.
  const PhysicianCase cases[] = {
      {"operating empty", false, true, true, "o1", "o2", "o1", "o2"},
      {"operating and other-1 empty", false, false, true, "", "o2", "", "o2"},
      {"other-1 empty", true, false, true, "op", "o2", "op", "o2"},
      {"all three", true, true, true, "op", "o1", "op", "o1"},
      {"no other-2", true, true, false, "op", "o1", "op", "o1"},
      {"only other-1", false, true, false, "", "o1", "", "o1"},
      {"none", false, false, false, "", "", "", ""},
  };
  for (const PhysicianCase& c : cases) {
    SCOPED_TRACE(c.what);
    ConversionFolders f;
    // The same record goes into the old and the new claim table, because the conversion runs after
    // the records have been copied and changes the copy.
    const Record claim = Claim("9999999999", Physicians(c.operating, c.other1, c.other2));
    ASSERT_TRUE(f.Old("bcclaim", 107, {claim}));
    ASSERT_TRUE(f.New("bcclaim", 107, {claim}));
    ASSERT_TRUE(f.New("bcrecid", 107, {}));
    ASSERT_TRUE(ConvertPhysicianIds(f.in.call, f.old_folder, f.new_folder));

    const std::vector<Values> claims = f.Read("bcclaim");
    // An assertion that stops the case, since the next line takes the first element.
    ASSERT_EQ(claims.size(), 1u);
    const Values& after = claims[0];
    // An empty short name stands for an empty slot and must give an empty field, not "-last" on
    // its own.
    const auto last = [](const char* who) { return *who ? std::string(who) + "-last" : std::string(); };
    const auto first = [](const char* who) { return *who ? std::string(who) + "-first" : std::string(); };
    EXPECT_EQ(after.at("C_OPERPLN"), last(c.new_operating));
    EXPECT_EQ(after.at("C_OPERPFN"), first(c.new_operating));
    EXPECT_EQ(after.at("C_OTHER1LN"), last(c.new_other1));
    EXPECT_EQ(after.at("C_OTHER1FN"), first(c.new_other1));
    // The initial is "M" in whichever slot is filled, so this shows whether one is present but not
    // whose it is.
    EXPECT_EQ(after.at("C_OTHER1MI"), *c.new_other1 ? "M" : "");
    // Other-2 keeps what the copy gave it, moved or not.
    EXPECT_EQ(after.at("C_OTHER2LN"), c.other2 ? "o2-last" : "");

    // The attending record comes first in each case and does not take part in the moves. Slot sets
    // no tax identifier, so a role has at most one record and ID_SEQC stays 1.
    std::vector<std::string> expected = {Id("9999999999", "ATTC", 0, 1, "att#", "1G")};
    // The identifiers must follow the names. In the case "operating empty" the number written
    // under OPRC is "o1#", although the old table held it in the other-1 slot.
    if (*c.oprc) expected.push_back(Id("9999999999", "OPRC", 0, 1, std::string(c.oprc) + "#", "1G"));
    if (*c.othc) expected.push_back(Id("9999999999", "OTHC", 0, 1, std::string(c.othc) + "#", "1G"));
    EXPECT_EQ(Ids(f, "bcrecid"), expected);
  }
}

// Presence is a last name or a provider number; a first name alone or a
// tax identifier alone leaves a slot empty.
TEST(PhysicianIds, ASlotIsPresentByItsLastNameOrItsNumber) {
  ConversionFolders f;
  // Claim 1 covers a slot filled by a last name alone and one filled by a number without a name.
  // Claim 2 covers a slot with data that does not count, which is therefore free to be taken.
  const std::vector<Record> claims = {
      // Operating by last name alone: other-2 moves into other-1 only.
      Claim("1", {{"C_OPERPLN", "Oper"}, {"C_OTHER2", "N2"}, {"C_OTHER2ID", "222"}, {"C_OTHER2TP", "S"}}),
      // Operating with a first name and a tax identifier only counts as empty.
      Claim("2", {{"C_OPERPFN", "Opal"}, {"C_OPERPID", "111"}, {"C_OPERPTP", "E"},
                  {"C_OTHER1LN", "Other"}, {"C_OTHER2LN", "Second"}}),
  };
  ASSERT_TRUE(f.Old("bcclaim", 107, claims));
  ASSERT_TRUE(f.New("bcclaim", 107, claims));
  ASSERT_TRUE(f.New("bcrecid", 107, {}));
  ASSERT_TRUE(ConvertPhysicianIds(f.in.call, f.old_folder, f.new_folder));
  const std::vector<Values> after = f.Read("bcclaim");
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0].at("C_OPERPLN"), "Oper");
  // Other-2 moved here but had no last name to bring, so the field is empty. The identifiers under
  // OTHC below are what shows the move.
  EXPECT_EQ(after[0].at("C_OTHER1LN"), "");
  EXPECT_EQ(after[1].at("C_OPERPLN"), "Other");
  // The move writes the empty first name too. Were it skipped, the old "Opal" would end up beside
  // the last name "Other".
  EXPECT_EQ(after[1].at("C_OPERPFN"), "");  // other-1 had no first name
  EXPECT_EQ(after[1].at("C_OTHER1LN"), "Second");
  // Claim 1 gets no OPRC record, as its operating slot has a name but no identifier. Claim 2 gets
  // none at all: the tax identifier 111 belonged to the slot that was replaced, and the slots that
  // moved up have no identifiers.
  EXPECT_EQ(Ids(f, "bcrecid"), (std::vector<std::string>{
      Id("1", "OTHC", 0, 1, "222", "34"), Id("1", "OTHC", 0, 2, "N2", ""),
  }));
}

TEST(PhysicianIds, DeletedRecordsGiveNothingAndTakeNoNames) {
  ConversionFolders f;
  // With operating empty and both others present these names would move, so a record left
  // unchanged was really passed over.
  const Values names = Physicians(false, true, true);
  ASSERT_TRUE(f.Old("bcclaim", 107, {Claim("5", names, true), Claim("6", names)}));
  // The new table holds claim 6 twice, the first copy marked deleted: the
  // names move into the live one.
  ASSERT_TRUE(f.New("bcclaim", 107, {Claim("5", names), Claim("6", names, true), Claim("6", names)}));
  ASSERT_TRUE(f.New("bcrecid", 107, {}));
  ASSERT_TRUE(ConvertPhysicianIds(f.in.call, f.old_folder, f.new_folder));
  // Read returns records marked deleted as well, so three are expected, in the order they were
  // written.
  const std::vector<Values> after = f.Read("bcclaim");
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0].at("C_OPERPLN"), "");  // old record deleted: names as copied
  EXPECT_EQ(after[1].at("C_OPERPLN"), "");
  EXPECT_EQ(after[2].at("C_OPERPLN"), "o1-last");
  // The blank after the 6 ends the claim number, so the check does not accept a number such as 61.
  for (const std::string& id : Ids(f, "bcrecid")) EXPECT_EQ(id.substr(0, 2), "6 ") << id;
}

TEST(PhysicianIds, AClaimMissingFromTheNewTableFails) {
  ConversionFolders f;
  // Neither claim has a name to move or an identifier to write. The conversion must still find the
  // new record of claim 6 and fail when it is not there.
  ASSERT_TRUE(f.Old("bcclaim", 107, {Claim("5", {}), Claim("6", {})}));
  ASSERT_TRUE(f.New("bcclaim", 107, {Claim("5", {})}));
  ASSERT_TRUE(f.New("bcrecid", 107, {}));
  EXPECT_FALSE(ConvertPhysicianIds(f.in.call, f.old_folder, f.new_folder));
  // The failure is told by the return value alone. The engine must be left without a pending error
  // and with its tables closed, so that the caller can go on using it.
  EXPECT_EQ(f.engine->error_code, 0);
  EXPECT_TRUE(f.engine->open_tables.empty());
}

// What the copy brought across, or an earlier attempt left, of the
// conversion's role codes goes; other codes stay; a second run on the same
// folders gives the same table, in record and in tag order.
TEST(ReferringFacilityIds, RebuildsItsRolesAndRunsAgainToTheSameRecords) {
  ConversionFolders f;
  ASSERT_TRUE(f.Old("bsclaim", 115, {
      Claim("7", {{"C_REFUPIN", "NEW1"}, {"C_FACID", "NEW2"}}),
      Claim("8", {}),
  }));
  // REFC and FACC are the roles this conversion writes, so OLD1 and OLD2 must go. MSCP and REFL
  // are not, and their records must stay even though they belong to the same claims.
  ASSERT_TRUE(f.New("bsrecid", 115, {IdRecord("7", "REFC", "OLD1"), IdRecord("7", "MSCP", "KEEP"),
                                     IdRecord("8", "FACC", "OLD2"), IdRecord("8", "REFL", "LINE"),
                                     IdRecord("9", "MSCL", "GONE", true)}));
  ASSERT_TRUE(ConvertReferringFacilityIds(f.in.call, f.old_folder, f.new_folder));
  const std::vector<std::string> once = Ids(f, "bsrecid");
  // The kept records come first and the new ones follow. GONE is missing from the list although
  // its role is not one of those rebuilt: records already marked deleted leave the table too.
  EXPECT_EQ(once, (std::vector<std::string>{
      Id("7", "MSCP", 0, 1, "KEEP", ""), Id("8", "REFL", 0, 1, "LINE", ""),
      Id("7", "REFC", 0, 1, "NEW1", ""), Id("7", "FACC", 0, 1, "NEW2", ""),
  }));
  // Reading through the tag shows that the index was rebuilt together with the records. The order
  // is by role code across claims: FACC, MSCP, REFC, REFL.
  const std::vector<std::string> by_type =
      testing::InTagOrder(f.engine, f.new_folder + "bsrecid", "BY_TYPE", "ID_ID");
  EXPECT_EQ(by_type, (std::vector<std::string>{"NEW2", "KEEP", "NEW1", "LINE"}));

  // The second run finds its own records from the first. It must remove them before it writes, or
  // NEW1 and NEW2 would be there twice.
  ASSERT_TRUE(ConvertReferringFacilityIds(f.in.call, f.old_folder, f.new_folder));
  EXPECT_EQ(Ids(f, "bsrecid"), once);
  EXPECT_EQ(testing::InTagOrder(f.engine, f.new_folder + "bsrecid", "BY_TYPE", "ID_ID"), by_type);
}

TEST(PhysicianIds, ASecondRunChangesNothing) {
  ConversionFolders f;
  // Claim 1 has two names to move and claim 2 has one, so both kinds of move are repeated.
  const std::vector<Record> claims = {Claim("1", Physicians(false, true, true)),
                                      Claim("2", Physicians(true, false, true))};
  ASSERT_TRUE(f.Old("bcclaim", 107, claims));
  ASSERT_TRUE(f.New("bcclaim", 107, claims));
  ASSERT_TRUE(f.New("bcrecid", 107, {}));
  ASSERT_TRUE(ConvertPhysicianIds(f.in.call, f.old_folder, f.new_folder));
  // The old table keeps the names in their first places, so a second run comes to the same moves,
  // while the new table already holds their result.
  const auto claims_once = f.Read("bcclaim");
  const auto ids_once = Ids(f, "bcrecid");
  ASSERT_TRUE(ConvertPhysicianIds(f.in.call, f.old_folder, f.new_folder));
  EXPECT_EQ(f.Read("bcclaim"), claims_once);
  EXPECT_EQ(Ids(f, "bcrecid"), ids_once);
  // The tag must still lead to both claims after their records were changed, with claim 1 first.
  EXPECT_EQ(testing::InTagOrder(f.engine, f.new_folder + "bcclaim", "CLM_ALL", "C_OPERPLN"),
            (std::vector<std::string>{"o1-last", "op-last"}));
}

TEST(LineProviderIds, AnEmptyOldTableStillClearsItsRoles) {
  ConversionFolders f;
  ASSERT_TRUE(f.Old("bslinesa", 117, {}));
  // SUPL and FACL are roles of this conversion. PSSL is written by ConvertPurchasedServiceIds into
  // the same table, so clearing it here would lose the work of another conversion.
  ASSERT_TRUE(f.New("bsrecid", 117, {IdRecord("3", "SUPL", "A"), IdRecord("3", "FACL", "B"),
                                     IdRecord("3", "PSSL", "C"), IdRecord("4", "ATTC", "D", true)}));
  ASSERT_TRUE(ConvertLineProviderIds(f.in.call, f.old_folder, f.new_folder));
  EXPECT_EQ(Ids(f, "bsrecid"), (std::vector<std::string>{Id("3", "PSSL", 0, 1, "C", "")}));
  // The cleared records must be gone from the index as well as from the table.
  EXPECT_EQ(testing::InTagOrder(f.engine, f.new_folder + "bsrecid", "ID_CLAIM", "ID_ID"),
            (std::vector<std::string>{"C"}));
}

// Claim numbers beyond 32 bits are written exactly; a claim text that is
// not a whole number fails the conversion once a record needs it.
TEST(ReferringFacilityIds, ClaimNumbersInSixtyFourBits) {
  ConversionFolders f;
  // The first number is the largest that fits a signed 32-bit integer and the second is one more,
  // where a narrower type would overflow. The third fills all ten digits.
  ASSERT_TRUE(f.Old("bsclaim", 115, {
      Claim("2147483647", {{"C_REFUPIN", "a"}}),
      Claim("2147483648", {{"C_REFUPIN", "b"}}),
      Claim("9999999999", {{"C_REFUPIN", "c"}}),
      Claim("", {}),  // no identifiers: the blank claim is never written
  }));
  ASSERT_TRUE(f.New("bsrecid", 115, {}));
  ASSERT_TRUE(ConvertReferringFacilityIds(f.in.call, f.old_folder, f.new_folder));
  EXPECT_EQ(Ids(f, "bsrecid"), (std::vector<std::string>{
      Id("2147483647", "REFC", 0, 1, "a", ""), Id("2147483648", "REFC", 0, 1, "b", ""),
      Id("9999999999", "REFC", 0, 1, "c", ""),
  }));
  // The three records share the role REFC and must come out by rising claim number.
  EXPECT_EQ(testing::InTagOrder(f.engine, f.new_folder + "bsrecid", "BY_TYPE", "ID_CLAIM"),
            (std::vector<std::string>{"2147483647", "2147483648", "9999999999"}));

  // The blank claim of the first part now has an identifier to write, and that alone turns success
  // into failure.
  ASSERT_TRUE(f.Old("bsclaim", 115, {Claim("", {{"C_REFUPIN", "a"}})}));
  EXPECT_FALSE(ConvertReferringFacilityIds(f.in.call, f.old_folder, f.new_folder));
}

// Tables of other shapes than the update expects: an old field that is
// missing reads as empty; what the conversion walks by or writes must be
// there.
TEST(ProviderIds, MissingFieldsAndTables) {
  using Convert = bool (*)(context::Call&, const std::string&, const std::string&);
  // Each case changes the shape of one table before it is created and leaves the others as the
  // update expects them. An empty ShapeChange stands for no change.
  struct Case {
    const char* what;
    Convert convert;
    const char* old_table;
    int update;
    const char* id_table;
    // Applied to the old table, the new claim table and the identifier table in that order.
    testing::ShapeChange old_change, new_change, id_change;
    bool ok;
    // Ten cases use this default. The case of the claim that is not a number replaces it with "4
    // 2".
    const char* claim = "42";
  } cases[] = {
      {"old qualifier missing", ConvertReferringFacilityIds, "bsclaim", 115, "bsrecid",
       [](auto& s) { testing::DropField(s, "C_REFIDTP"); }, {}, {}, true},
      {"old line identifier missing", ConvertLineProviderIds, "bslinesa", 117, "bsrecid",
       [](auto& s) { testing::DropField(s, "LA_SUPRUPN"); }, {}, {}, true},
      {"old CLAIM missing", ConvertReferringFacilityIds, "bsclaim", 115, "bsrecid",
       [](auto& s) {
         // A tag cannot be keyed on a field that is gone, so CLM_ALL is put on another field. With
         // the tag still there by name, the failure comes from the missing CLAIM and not from a
         // missing tag.
         testing::DropField(s, "CLAIM");
         s.tags = {{"CLM_ALL", "C_PATID"}};
       }, {}, {}, false},
      {"old CLAIM not a number", ConvertPurchasedServiceIds, "bslines", 116, "bsrecid",
       [](auto& s) {
         // As a character field CLAIM can hold "4 2", which a numeric one could not. The tag is
         // keyed on the plain field to match the new type.
         s.fields[0].type = 'C';
         s.tags = {{"L_CLAIM", "CLAIM"}};
       }, {}, {}, false, "4 2"},
      {"old LINE missing", ConvertPurchasedServiceIds, "bslines", 116, "bsrecid",
       [](auto& s) {
         // The tag keeps its name but is keyed without LINE, so that the walk itself is possible
         // and the missing field is what fails.
         testing::DropField(s, "LINE");
         s.tags = {{"L_CLAIM", "STR(CLAIM,10)"}};
       }, {}, {}, false},
      {"old walk tag missing", ConvertLineProviderIds, "bslinesa", 117, "bsrecid",
       [](auto& s) { s.tags = {{"OTHER", "STR(CLAIM,10)"}}; }, {}, {}, false},
      {"identifier qualifier missing", ConvertLineProviderIds, "bslinesa", 117, "bsrecid", {}, {},
       [](auto& s) { testing::DropField(s, "ID_IDTP"); }, false},
      {"identifier tag missing", ConvertPurchasedServiceIds, "bslines", 116, "bsrecid", {}, {},
       [](auto& s) { s.tags.erase(s.tags.begin()); }, false},
      {"identifier too narrow", ConvertLineProviderIds, "bslinesa", 117, "bsrecid", {}, {},
       [](auto& s) {
         for (auto& field : s.fields) {
           // Five characters cannot hold "A12345", which has six. The conversion must fail and not
           // cut the identifier short.
           if (field.name == "ID_ID") field.length = 5;
         }
       }, false},
      {"new operating middle initial missing", ConvertPhysicianIds, "bcclaim", 107, "bcrecid", {},
       [](auto& s) { testing::DropField(s, "C_OPERPMI"); }, {}, false},
      {"old physician number missing", ConvertPhysicianIds, "bcclaim", 107, "bcrecid",
       [](auto& s) { testing::DropField(s, "C_OTHER1"); }, {}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConversionFolders f;
    // One set of values serves all the old tables. It gives every conversion something to write,
    // and with operating empty and both others named it makes the physician conversion move names,
    // which is why a missing C_OPERPMI matters.
    const Values values = {{"LA_SUPR", "A12345"}, {"LA_SUPRUPN", "B12345"}, {"C_REFUPIN", "R1"},
                           {"L_PURSVCID", "P1"}, {"C_ATTEND", "AT1"}, {"C_OTHER1LN", "O1"},
                           {"C_OTHER2LN", "O2"}, {"C_OTHER2", "N2"}};
    const std::vector<Record> old_records = {Line(c.claim, 1, values)};
    ASSERT_TRUE(f.Old(c.old_table, c.update, old_records, c.old_change));
    // Of the conversions tested here, the physician one alone changes a claim table besides
    // writing identifiers, so the others get no new claim table.
    if (std::string(c.old_table) == "bcclaim") {
      ASSERT_TRUE(f.New("bcclaim", c.update, old_records, c.new_change));
    }
    ASSERT_TRUE(f.New(c.id_table, c.update, {}, c.id_change));
    EXPECT_EQ(c.convert(f.in.call, f.old_folder, f.new_folder), c.ok);
    // Checked after success and failure alike: no engine error is left behind and no table stays
    // open.
    EXPECT_EQ(f.engine->error_code, 0);
    EXPECT_TRUE(f.engine->open_tables.empty());
    if (c.ok) {
      // A missing optional field must not cost the other identifiers. Without C_REFIDTP, for
      // instance, R1 is still written.
      EXPECT_FALSE(Ids(f, c.id_table).empty());
    }
  }
}

TEST(ProviderIds, ATableThatDoesNotOpenFails) {
  ConversionFolders f;
  ASSERT_TRUE(f.Old("bslines", 116, {Line("1", 1, {{"L_PURSVCID", "P"}})}));
  EXPECT_FALSE(ConvertPurchasedServiceIds(f.in.call, f.old_folder, f.new_folder));  // no bsrecid
  ASSERT_TRUE(f.New("bsrecid", 116, {}));
  // By now both tables exist, so the lost index file of the old table is the one thing that can
  // make this second call fail.
  f.in.os.RemoveFile(f.old_folder + "bslines.mdx");
  EXPECT_FALSE(ConvertPurchasedServiceIds(f.in.call, f.old_folder, f.new_folder));
  EXPECT_TRUE(f.engine->open_tables.empty());
}

// Every file operation of one conversion fails in turn: the conversion
// answers false unless the engine came through, in which case the records
// are the clean run's; the old folder is never written.
TEST(PhysicianIds, FailingFileOperations) {
  using testing::Op;
  // Declared outside the lambda because they are filled in the clean run and compared with in
  // other runs.
  std::vector<std::string> clean_ids;
  std::vector<Values> clean_claims;
  const int failures = testing::SweepFaults(
      {Op::kOpenFile, Op::kRead, Op::kWrite, Op::kTruncate, Op::kFlush, Op::kSize, Op::kLockRange,
       Op::kUnlockRange},
      [&](testing::FaultRun& run) {
        // New folders for each run, so that what a failed run left behind cannot affect the next.
        ConversionFolders f;
        // The first claim has names to move and the second has none, so the failures fall on both
        // paths.
        const std::vector<Record> claims = {Claim("2147483648", Physicians(false, true, true)),
                                            Claim("12", Physicians(true, true, true))};
        ASSERT_TRUE(f.Old("bcclaim", 107, claims));
        ASSERT_TRUE(f.New("bcclaim", 107, claims));
        // OLD has a role that the conversion clears and KEEP has one that it leaves, so failures
        // can also strike while old records are being removed.
        ASSERT_TRUE(f.New("bcrecid", 107, {IdRecord("12", "OPRC", "OLD"), IdRecord("12", "MSCP", "KEEP")}));
        const std::string old_native = f.in.At("install/update/backup");
        // Armed after the tables are written, so the failures hit the conversion and not its
        // preparation. The snapshot of the old folder taken here is matched by a second one handed
        // to Finish.
        run.Arm(f.in.os, testing::SnapshotFiles(old_native));
        const bool ok = ConvertPhysicianIds(f.in.call, f.old_folder, f.new_folder);
        run.Finish(ok, ok ? "" : "conversion failed", testing::SnapshotFiles(old_native));
        // Holds for each run, whether the conversion succeeded or not.
        EXPECT_TRUE(f.engine->open_tables.empty()) << run.where();
        if (run.clean()) {
          clean_ids = Ids(f, "bcrecid");
          clean_claims = f.Read("bcclaim");
        } else if (ok) {
          EXPECT_EQ(Ids(f, "bcrecid"), clean_ids) << run.where();
          EXPECT_EQ(f.Read("bcclaim"), clean_claims) << run.where();
        }
      });
  // Guards against a sweep that injected nothing, which would pass without having tested a
  // failure.
  EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace tabmend::convert
