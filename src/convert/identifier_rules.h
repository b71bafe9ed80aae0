// How the fixed identifier fields of one provider role in an old claim or
// line record become identifier records: a tax identifier with its type and
// a provider number with its qualifier at claim level, two identifiers with
// their qualifiers at line level. The qualifiers written are those of the
// X12 health-care transactions: "34" social security number, "24" employer
// identification number, "1G" provider UPIN.
//
// Field handles belong to the open old table; a null handle is a field the
// old table lacks and reads as empty. Texts are trimmed before they are
// tested. Each operation appends to `ids` and answers false as soon as an
// append or write fails, or when the claim text it has to write is not a
// claim number.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "convert/convert_table.h"
#include "convert/identifier_record.h"
#include "xbase/table_calls.h"

namespace tabmend::convert {

// One, two or three letters A to Z and then digits, six characters in all
// (A12345, AB1234, ABC123).
bool HasUpinShape(std::string_view text);

struct ClaimRoleFields {
  xbase::Field* tax_id = nullptr;
  xbase::Field* tax_type = nullptr;
  xbase::Field* number = nullptr;
  xbase::Field* qualifier = nullptr;
};

struct LineRoleFields {
  xbase::Field* first = nullptr;
  xbase::Field* first_qualifier = nullptr;
  xbase::Field* second = nullptr;
  xbase::Field* second_qualifier = nullptr;
};

// A role of a role table: its code and the names of its old fields, which
// an old table may lack.
struct ClaimRoleNames {
  std::string_view code, tax_id, tax_type, number, qualifier;
  ClaimRoleFields Bind(ConvertTable& old_table) const;
};

struct LineRoleNames {
  std::string_view code, first, first_qualifier, second, second_qualifier;
  LineRoleFields Bind(ConvertTable& old_table) const;
};

// The codes of a role table, in its order.
template <typename Role, std::size_t N>
constexpr std::array<std::string_view, N> CodesOf(const Role (&roles)[N]) {
  std::array<std::string_view, N> codes{};
  for (std::size_t i = 0; i < N; ++i) codes[i] = roles[i].code;
  return codes;
}

// Claim level (ID_SEQB 0): the tax identifier when it has a type ("34" for
// type "S", "24" for any other), then the provider number with its
// qualifier as read; numbered 1 and 2, or 1 alone.
bool AddRoleIdentifiers(const IdentifierTable& ids, std::string_view claim_text,
                        std::string_view role, const ClaimRoleFields& fields);

// Line level (ID_SEQB the line): first, then second, each when present.
// When both are present and neither has a qualifier, one of UPIN shape gets
// "1G"; then "S" becomes "34" and any other one-character qualifier "24".
bool AddLineIdentifiers(const IdentifierTable& ids, std::string_view claim_text, long line,
                        std::string_view role, const LineRoleFields& fields);

// The purchased service provider of a line ("PSSL"), its qualifier as read.
bool AddPurchasedServiceIdentifier(const IdentifierTable& ids, std::string_view claim_text,
                                   long line, xbase::Field* id, xbase::Field* qualifier);

}  // namespace tabmend::convert
