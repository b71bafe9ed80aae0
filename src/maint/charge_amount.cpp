/*
 * Converts charges between double and text without using the machine's locale. Formatting lets
 * to_chars round to scientific form, takes out the digits and the exponent, and lays them out
 * again as fixed or exponent text. Parsing checks the whole grammar by hand before from_chars
 * computes the value, and gives 0 for whatever it refuses.
 */
#include "maint/charge_amount.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "context/format_settings.h"

namespace tabmend::maint {

namespace {

// A double keeps any decimal of 15 significant digits, so 0.1 is written as "0.1" without a tail
// of binary rounding.
constexpr int kSignificantDigits = 15;
// Decimal exponents (of the first significant digit) written without the
// exponent form: 0.00001 up to 999999999999999.
constexpr int kLowestFixedExponent = -5;
constexpr int kHighestFixedExponent = 14;

constexpr char kSeparator = context::kFormatSettings.decimal_separator;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string FormatChargeAmount(double amount) {
  if (std::isnan(amount)) return "NAN";
  if (std::isinf(amount)) return amount < 0 ? "-INF" : "INF";
  // Also true for negative zero, which therefore loses its sign.
  if (amount == 0) return "0";

  // Correctly rounded to 15 significant digits: "-d.ddddddddddddddde-xx".
  char buf[64];
  // The precision counts digits after the point, hence one less. Rounding comes before the
  // exponent is read, so 999999999999999.9 turns into 1E15 and takes the exponent form.
  const std::to_chars_result r = std::to_chars(
      buf, buf + sizeof buf, amount, std::chars_format::scientific, kSignificantDigits - 1);
  if (r.ec != std::errc()) return "0";
  const std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));

  std::size_t i = 0;
  const bool negative = sci[i] == '-';
  if (negative) ++i;
  std::string digits;
  for (; i < sci.size() && sci[i] != 'e'; ++i) {
    if (IsDigit(sci[i])) digits += sci[i];
  }
  int exponent = 0;
  if (i < sci.size()) {
    const char* first = sci.data() + i + 1;
    // from_chars refuses a leading "+", which to_chars writes for exponents of zero and up.
    if (*first == '+') ++first;
    std::from_chars(first, sci.data() + sci.size(), exponent);
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out = negative ? "-" : "";
  if (exponent < kLowestFixedExponent || exponent > kHighestFixedExponent) {
    out += digits[0];
    if (digits.size() > 1) {
      out += kSeparator;
      out.append(digits, 1);
    }
    out += 'E';
    out += std::to_string(exponent);
  } else if (exponent >= 0) {
    // 125.5 has digits "1255" and exponent 2, so 3 digits come before the separator; 1500 has
    // digits "15" and exponent 3, so two zeros are added.
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) {
      out += digits + std::string(whole - digits.size(), '0');
    } else {
      out.append(digits, 0, whole);
      out += kSeparator;
      out.append(digits, whole);
    }
  } else {
    out += '0';
    out += kSeparator;
    // 0.00125 has digits "125" and exponent -3, so two zeros follow the separator.
    out += std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  }
  return out;
}

double ParseChargeAmount(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);

  // from_chars takes no "+" and is lenient about what follows a number, so
  // the grammar is checked here first.
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t number_start = i;
  std::size_t mantissa_digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++mantissa_digits;
  if (i < text.size() && text[i] == kSeparator) {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++mantissa_digits;
  }
  // Refuses empty text, a lone sign or separator, and words such as "NAN" and "INF".
  if (mantissa_digits == 0) return 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return 0;
  }
  // Anything left over makes the whole text invalid, so "12x" gives 0, not 12.
  if (i != text.size()) return 0;

  // from_chars knows only ".".
  std::string number(text.substr(number_start));
  for (char& c : number) {
    if (c == kSeparator) c = '.';
  }
  double value = 0;
  const char* first = number.data();
  const char* last = number.data() + number.size();
  const std::from_chars_result r = std::from_chars(first, last, value);
  // Values too large or too small for a double come back as an error and give 0.
  if (r.ec != std::errc() || r.ptr != last || !std::isfinite(value)) return 0;
  return negative ? -value : value;
}

}  // namespace tabmend::maint
