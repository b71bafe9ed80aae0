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
// digits without leading zeros (empty for zero), and the scale is as small
// as it can be (no trailing zeros after the point).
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

// The one reader of number text: field bytes, VAL(), literals, seek texts.
// It accepts, in this order:
//   blanks      spaces, tabs and NULs (other programs pad numbers with NULs)
//   a sign      "+" or "-", optionally followed by spaces: "-    5.00" is -5
//   digits      with at most one "." among or around them: "12", "12.5",
//               ".5" and "5." are numbers, "." is not
// and stops at the first other character, ignoring the rest as dBASE's VAL()
// does: "12abc" is 12, "12.3.4" is 12.3. Nothing but blanks is kBlank (the
// empty number). Anything else without a digit where the number starts
// ("abc", "*****" of an overflow, "-", "- -5") is kNone and stands for 0
// wherever a value is needed. A zero never carries a sign.
//
// The result points into `text`: the digits as they stand, so that the
// conversions below and the key builders work without copying.
struct NumberScan {
  NumberParse kind = NumberParse::kBlank;
  bool negative = false;
  std::string_view integer;   // integer digits without leading zeros
  std::string_view fraction;  // fraction digits without trailing zeros
  std::size_t end = 0;        // where reading stopped

  bool IsZero() const { return integer.empty() && fraction.empty(); }
};
NumberScan ScanNumber(std::string_view text);
// Whether `text` was one number and nothing after it but blanks.
bool IsWholeNumber(std::string_view text, const NumberScan& scan);

// The number in `text` (see ScanNumber); blank and kNone give zero.
NumberParse ParseDecimal(std::string_view text, DecimalNumber* out);
DecimalNumber DecimalOf(const NumberScan& scan);

DecimalNumber DecimalFromLong(long long value);
// The shortest decimal text that reads back as `value` (so 0.1 is 0.1, not
// its binary neighbour); a number computed in an expression carries the
// same digits as one stored in a field. Infinities and NaN give zero.
DecimalNumber DecimalFromDouble(double value);

double DecimalToDouble(const DecimalNumber& n);
// Truncates toward zero; clamps to the range of the type.
long long DecimalToLong(const DecimalNumber& n);

// The one formatter of numbers. Right-aligns `n` rounded to `decimals` in
// `width` characters; a value that does not fit is `width` asterisks, as
// dBASE leaves a numeric overflow. Zero is "0" followed by the decimals; no
// "-0"; at least one integer digit ("0.05", not ".05").
std::string FormatDecimal(const DecimalNumber& n, int width, int decimals);
// dBASE's STR(n, width, decimals) and a number put into a character field:
// as FormatDecimal, but when the number does not fit with `decimals`
// decimals it takes fewer, down to none, before it gives asterisks.
std::string FormatFitting(const DecimalNumber& n, int width, int decimals);

// The same operations for numbers of at most 18 significant digits, held
// in an integer. They give exactly what the general forms give; each
// answers false when the number is outside what it handles, and the caller
// then takes the general form. Tables and keys are read and written through
// these.
struct SmallDecimal {
  bool negative = false;
  std::uint64_t mantissa = 0;  // value = mantissa * 10^-scale
  int scale = 0;
};
// ParseDecimal in the small form: `*kind` as ScanNumber tells it, and the
// number when it fits (blank and kNone give zero).
bool ParseSmall(std::string_view text, NumberParse* kind, SmallDecimal* out);
bool SmallOf(const NumberScan& scan, SmallDecimal* out);
bool SmallFromDouble(double value, SmallDecimal* out);
bool SmallToDouble(const SmallDecimal& n, double* out);
long long SmallToLong(const SmallDecimal& n);  // truncates toward zero, clamps
// ScanNumber, SmallOf and SmallToDouble in one pass over `text`, for the
// numbers fields hold (at most 15 digits and 18 decimals): the same double,
// or false and the caller takes the long way.
bool QuickDouble(std::string_view text, double* out);
// Writes the `width` characters FormatDecimal (FormatFitting) would give
// into `out`.
bool FormatSmall(const SmallDecimal& n, int width, int decimals, char* out);
bool FormatSmallFitting(const SmallDecimal& n, int width, int decimals, char* out);

// FormatDecimal of a scanned number straight from its digits, when there
// is nothing to round (no more fraction digits than `decimals`) and it fits
// `width`; false otherwise, and the small or the general form takes it.
bool FormatScanned(const NumberScan& n, int width, int decimals, char* out);

// Decimal text of an integer, without the locale.
std::string IntegerText(long long value);

}  // namespace tabmend::xbase
