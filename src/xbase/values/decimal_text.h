// Decimal numbers as digit strings. Keys and STR() must round and encode the
// way dBASE does, in decimal, so numbers that come from a field keep their
// exact digits and computed ones pass through their shortest round-trip text.
#pragma once

#include <string>
#include <string_view>

namespace tabmend::xbase {

struct DecimalText {
  bool negative = false;
  std::string integer;   // digits without leading zeros; empty for 0
  std::string fraction;  // digits after the point, trailing zeros kept

  bool IsZero() const;
  // Rounds to `decimals` places, half away from zero.
  void Round(int decimals);
  double ToDouble() const;
};

// Reads a number the way dBASE reads a numeric field or VAL(): leading
// blanks, an optional sign, digits, an optional point and digits. Reading
// stops at the first other character; no digits at all gives 0. `*complete`
// (optional) tells whether the whole text (less trailing blanks) was a number.
DecimalText ReadDecimalText(std::string_view text, bool* complete = nullptr);

// The shortest decimal text that reads back as `value` (no exponent).
DecimalText DecimalTextOf(double value);

}  // namespace tabmend::xbase
