/*
 * Turns the fixed identifier fields of one provider role into an ordered list of candidates and
 * appends those that are present. The public functions read the field texts, settle the qualifiers
 * and hand the list to AppendRole, which parses the claim number and numbers the records. Nothing
 * here looks for records already in the table, so calling twice for the same role adds them twice;
 * the caller has to clear the role first.
 */
#include "convert/identifier_rules.h"

#include <array>
#include <optional>
#include <span>
#include <string>

#include "convert/claim_key.h"
#include "convert/convert_table.h"

namespace tabmend::convert {

namespace {

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One identifier a role may carry; written only when `present`.
struct Candidate {
  std::string id;
  std::string qualifier;
  bool present = false;
};

// The present candidates in order, numbered from 1 within the role.
bool AppendRole(const IdentifierTable& ids, std::string_view claim_text, std::string_view role,
                long seqb, std::span<const Candidate> candidates) {
  std::optional<ClaimNumber> claim;
  long seqc = 0;
  for (const Candidate& c : candidates) {
    if (!c.present) continue;
    // Parsed only at the first present candidate, so an old record without identifiers passes even
    // when its claim text is not a number.
    if (!claim) {
      // The text is the field's bytes as read, so its length is the
      // field's width.
      ClaimNumber number = 0;
      if (!ParseClaimNumber(claim_text, static_cast<int>(claim_text.size()), &number)) return false;
      claim = number;
    }
    // The counter moves only for a record that is written: with the first candidate absent, the
    // second gets 1 and no gap is left.
    if (!ids.Append({*claim, role, 0, seqb, ++seqc, c.id, c.qualifier})) return false;
  }
  return true;
}

// At line level the qualifier field holds the X12 code already, except for
// the one-letter tax types of the old screens.
std::string LineQualifier(const std::string& qualifier) {
  // "S" must be tested before the length, or it would become "24" as well. An empty qualifier and
  // longer ones such as "1G" pass unchanged.
  if (qualifier == "S") return "34";
  if (qualifier.size() == 1) return "24";
  return qualifier;
}

}  // namespace

ClaimRoleFields ClaimRoleNames::Bind(ConvertTable& old_table) const {
  return {old_table.Optional(tax_id), old_table.Optional(tax_type), old_table.Optional(number),
          old_table.Optional(qualifier)};
}

LineRoleFields LineRoleNames::Bind(ConvertTable& old_table) const {
  return {old_table.Optional(first), old_table.Optional(first_qualifier),
          old_table.Optional(second), old_table.Optional(second_qualifier)};
}

bool HasUpinShape(std::string_view text) {
  if (text.size() != 6) return false;
  // "ABC123" stops at three letters and goes on to the digits; "ABCD12" stops at four and "123456"
  // at none, and both are refused. Lower case letters do not count.
  std::size_t letters = 0;
  while (letters < text.size() && IsUpper(text[letters])) ++letters;
  if (letters < 1 || letters > 3) return false;
  for (std::size_t i = letters; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return false;
  }
  return true;
}

bool AddRoleIdentifiers(const IdentifierTable& ids, std::string_view claim_text,
                        std::string_view role, const ClaimRoleFields& fields) {
  const std::string tax_id = Text(fields.tax_id);
  const std::string tax_type = Text(fields.tax_type);
  const std::string number = Text(fields.number);
  // A tax identifier without a type is left out, while a number without a qualifier is still
  // written, with the qualifier empty.
  const std::array<Candidate, 2> candidates{{
      {tax_id, tax_type == "S" ? "34" : "24", !tax_id.empty() && !tax_type.empty()},
      {number, Text(fields.qualifier), !number.empty()},
  }};
  return AppendRole(ids, claim_text, role, 0, candidates);
}

bool AddLineIdentifiers(const IdentifierTable& ids, std::string_view claim_text, long line,
                        std::string_view role, const LineRoleFields& fields) {
  const std::string first = Text(fields.first);
  const std::string second = Text(fields.second);
  std::string first_qualifier = Text(fields.first_qualifier);
  std::string second_qualifier = Text(fields.second_qualifier);
  // One known qualifier, or one missing identifier, turns the guess off for both. With "A12345"
  // and "987654321" and no qualifiers, the first gets "1G" and the second stays empty; "A12345"
  // alone stays empty too.
  if (!first.empty() && !second.empty() && first_qualifier.empty() && second_qualifier.empty()) {
    if (HasUpinShape(first)) first_qualifier = "1G";
    if (HasUpinShape(second)) second_qualifier = "1G";
  }
  const std::array<Candidate, 2> candidates{{
      {first, LineQualifier(first_qualifier), !first.empty()},
      {second, LineQualifier(second_qualifier), !second.empty()},
  }};
  return AppendRole(ids, claim_text, role, line, candidates);
}

bool AddPurchasedServiceIdentifier(const IdentifierTable& ids, std::string_view claim_text,
                                   long line, xbase::Field* id, xbase::Field* qualifier) {
  const std::string identifier = Text(id);
  const std::array<Candidate, 1> candidates{{{identifier, Text(qualifier), !identifier.empty()}}};
  return AppendRole(ids, claim_text, "PSSL", line, candidates);
}

}  // namespace tabmend::convert
