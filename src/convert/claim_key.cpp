/*
 * Converts claim numbers between index key text, 64-bit numbers and field text. Reading and
 * writing a field both refuse a value that does not fit, so a claim is not silently changed on the
 * way.
 */
#include "convert/claim_key.h"

#include "xbase/table_calls.h"

namespace tabmend::convert {

std::string ClaimKey(ClaimNumber claim) {
  std::string digits = std::to_string(claim);
  if (digits.size() >= 10) return digits.substr(0, 10);
  return std::string(10 - digits.size(), ' ') + digits;
}

bool ParseClaimNumber(std::string_view text, int width, ClaimNumber* claim) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  ClaimNumber value = 0;
  int digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    // Eighteen digits always fit in 64 bits, so the next step cannot overflow. Leading zeros count
    // as digits.
    if (++digits > 18) return false;
    value = value * 10 + (text[i] - '0');
    ++i;
  }
  if (digits == 0 || digits > width) return false;
  // "4711.00" reads as 4711; in "4711.50" the 5 stops the skipping and the end test below fails.
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] == '0') ++i;
  }
  while (i < text.size() && text[i] == ' ') ++i;
  if (i != text.size()) return false;
  *claim = value;
  return true;
}

bool ReadClaimNumber(xbase::Field* field, ClaimNumber* claim) {
  if (field == nullptr) return false;
  return ParseClaimNumber(xbase::f4str(field), xbase::f4len(field), claim);
}

bool AssignClaimNumber(xbase::Field* field, ClaimNumber claim) {
  if (field == nullptr || claim < 0) return false;
  const std::string digits = std::to_string(claim);
  const int width = xbase::f4len(field);
  const int decimals = xbase::f4type(field) == 'C' ? 0 : xbase::f4decimals(field);
  std::string text = digits;
  if (decimals > 0) text += "." + std::string(static_cast<std::size_t>(decimals), '0');
  // The point and zeros count: with two decimals, 4711 fills seven places, and 12345678 needs
  // eleven and fails in a field ten wide.
  if (static_cast<int>(text.size()) > width) return false;
  text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  return xbase::f4assign(field, text) == 0;
}

}  // namespace tabmend::convert
