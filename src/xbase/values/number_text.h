// Numbers as dBASE stores them in N and F fields: decimal text, right-aligned
// in the field's width with exactly the field's decimals. Everything here
// works on decimal digits, never on the locale, and rounds half away from
// zero in decimal (2.675 to two decimals is 2.68, as dBASE's BCD gives).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tabmend::xbase {

// value = (negative ? -1 : 1) * digits * 10^-scale; `digits` holds decimal
// digits without leading zeros (empty for zero).
struct DecimalNumber {
  bool negative = false;
  std::string digits;
  int scale = 0;

  bool IsZero() const { return digits.empty(); }
};

enum class NumberParse {
  kBlank,   // nothing but blanks: the empty number
  kNumber,  // a number was read (possibly only a prefix of the text)
  kNone,    // not blank, but no digits where a number should start
};

// Reads a number the way dBASE's VAL() does: leading blanks, an optional sign,
// digits with an optional decimal point; anything after the number is
// ignored. "  -12.50" gives -12.5, "12abc" gives 12, "abc" gives kNone.
NumberParse ParseDecimal(std::string_view text, DecimalNumber* out);

DecimalNumber DecimalFromLong(long long value);
// The shortest decimal text that reads back as `value` (so 0.1 is 0.1, not
// its binary neighbour). Infinities and NaN give zero.
DecimalNumber DecimalFromDouble(double value);

double DecimalToDouble(const DecimalNumber& n);
// Truncates toward zero; clamps to the range of the type.
long long DecimalToLong(const DecimalNumber& n);

// Right-aligns `n` rounded to `decimals` in `width` characters; a value that
// does not fit is `width` asterisks, as dBASE leaves a numeric overflow.
// Zero is "0" followed by the decimals; no "-0".
std::string FormatDecimal(const DecimalNumber& n, int width, int decimals);

// The same operations for numbers of at most 18 significant digits, held
// in an integer. They give exactly what the general forms give; each
// answers false when the number is outside what it handles, and the caller
// then takes the general form. Tables are read and written through these.
struct SmallDecimal {
  bool negative = false;
  std::uint64_t mantissa = 0;  // value = mantissa * 10^-scale
  int scale = 0;
};
bool ParseSmall(std::string_view text, NumberParse* kind, SmallDecimal* out);
bool SmallFromDouble(double value, SmallDecimal* out);
bool SmallToDouble(const SmallDecimal& n, double* out);
long long SmallToLong(const SmallDecimal& n);  // truncates toward zero, clamps
// Writes the `width` characters FormatDecimal would give into `out`.
bool FormatSmall(const SmallDecimal& n, int width, int decimals, char* out);

// Decimal text of an integer, without the locale.
std::string IntegerText(long long value);

}  // namespace tabmend::xbase
