// Claim numbers as the related tables key them. A claim number is a numeric
// field of up to ten digits, beyond a 32-bit integer, so it is held in 64
// bits everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "xbase/table/table.h"

namespace tabmend::convert {

using ClaimNumber = std::int64_t;

// The claim number in decimal, right-aligned with spaces to ten characters
// (4711 gives six spaces and "4711"); the claim-ordered tags begin with it,
// the related tables' tags with it and the record type.
std::string ClaimKey(ClaimNumber claim);
inline constexpr std::size_t kClaimKeyWidth = 10;

// The claim number a field's text holds: blanks around it, digits, and
// nothing after them but a point and zeros. False for anything else, for a
// blank field, for a null field and for more digits than the field is wide:
// a claim that cannot be read exactly is never guessed.
bool ParseClaimNumber(std::string_view text, int width, ClaimNumber* claim);
bool ReadClaimNumber(xbase::Field* field, ClaimNumber* claim);

// Writes the claim number into a numeric or character field, right-aligned;
// false when the field is null, too narrow or the write fails.
bool AssignClaimNumber(xbase::Field* field, ClaimNumber claim);

}  // namespace tabmend::convert
