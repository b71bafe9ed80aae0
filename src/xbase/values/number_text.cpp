/*
 * Reads numbers from text, converts them to and from doubles and integers, and writes them
 * right-aligned in a fixed width. ScanNumber does the reading for most paths; its result holds
 * views into the caller's text, which must outlive it. From a scan come a DecimalNumber, a digit
 * string of any length with a scale, or a SmallDecimal, a 64-bit mantissa with a scale. The
 * functions for small values answer false when a value is beyond them, and the caller can then
 * take the DecimalNumber route. FormatSmall and FormatScanned fill exactly `width` characters of
 * the caller's buffer and add no terminator.
 */
#include "xbase/values/number_text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace tabmend::xbase {

namespace {

// A NUL counts as a blank, so a zero-filled field reads like an empty one.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\0'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Gives zero a single form: no digits, no sign, scale 0.
void StripLeadingZeros(DecimalNumber* n) {
  std::size_t i = 0;
  while (i < n->digits.size() && n->digits[i] == '0') ++i;
  n->digits.erase(0, i);
  if (n->digits.empty()) {
    n->negative = false;
    n->scale = 0;
  }
}

// Drops trailing fraction zeros so that scale is as small as it can be.
void Normalize(DecimalNumber* n) {
  StripLeadingZeros(n);
  // Stops at scale 0, because zeros beyond that belong to the integer part: 1500 with scale 1
  // becomes 150 with scale 0, not 15.
  while (n->scale > 0 && !n->digits.empty() && n->digits.back() == '0') {
    n->digits.pop_back();
    --n->scale;
  }
  StripLeadingZeros(n);
}

}  // namespace

// Splits the text without copying it. "-007.50" gives integer 7, fraction 5 and the negative flag,
// and `end` is 7, past the zero that the fraction leaves out. Reading stops at the first character
// that does not fit; IsWholeNumber judges what follows.
NumberScan ScanNumber(std::string_view text) {
  NumberScan s;
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* p = begin;
  while (p < end && IsBlank(*p)) ++p;
  if (p == end) {
    s.end = text.size();
    return s;
  }
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
    while (p < end && *p == ' ') ++p;
  }
  // Kept from before the leading zeros, so that "0" counts as having digits although its integer
  // view ends up empty.
  const char* const first_digit = p;
  while (p < end && *p == '0') ++p;
  const char* const integer = p;
  while (p < end && IsDigit(*p)) ++p;
  bool any = p != first_digit;
  s.integer = std::string_view(integer, static_cast<std::size_t>(p - integer));
  if (p < end && *p == '.') {
    const char* const fraction = ++p;
    while (p < end && IsDigit(*p)) ++p;
    // Digits on either side of the point are enough: "5." and ".5" are numbers, "." is not.
    any = any || p != fraction;
    const char* last = p;
    while (last > fraction && last[-1] == '0') --last;
    s.fraction = std::string_view(fraction, static_cast<std::size_t>(last - fraction));
  }
  s.end = static_cast<std::size_t>(p - begin);
  if (!any) {
    s.kind = NumberParse::kNone;
    s.integer = s.fraction = std::string_view();
    return s;
  }
  s.kind = NumberParse::kNumber;
  // Minus zero is stored as plain zero, so no later step has to deal with its sign.
  s.negative = negative && !s.IsZero();
  return s;
}

// Asks whether the whole text is one number, not whether the number is an integer: "12.5 " passes,
// "12abc" fails because the scan ended at 2.
bool IsWholeNumber(std::string_view text, const NumberScan& scan) {
  if (scan.kind != NumberParse::kNumber) return false;
  for (std::size_t i = scan.end; i < text.size(); ++i) {
    if (!IsBlank(text[i])) return false;
  }
  return true;
}

// Joins the two parts and lets the scale place the point: 12.5 becomes 125 with scale 1.
DecimalNumber DecimalOf(const NumberScan& scan) {
  DecimalNumber n;
  if (scan.IsZero()) return n;
  n.negative = scan.negative;
  if (scan.integer.empty()) {
    // Leading zeros of a pure fraction are dropped while the scale still counts them: 0.05 becomes
    // 5 with scale 2. A scale can therefore exceed the number of digits. The search finds a digit
    // because a zero value has already returned.
    n.digits.assign(scan.fraction.substr(scan.fraction.find_first_not_of('0')));
  } else {
    n.digits.reserve(scan.integer.size() + scan.fraction.size());
    n.digits.assign(scan.integer);
    n.digits.append(scan.fraction);
  }
  n.scale = static_cast<int>(scan.fraction.size());
  return n;
}

NumberParse ParseDecimal(std::string_view text, DecimalNumber* out) {
  const NumberScan scan = ScanNumber(text);
  *out = DecimalOf(scan);
  return scan.kind;
}

DecimalNumber DecimalFromLong(long long value) {
  DecimalNumber n;
  n.negative = value < 0;
  // Negated as unsigned, since the smallest long long has no positive counterpart in its own type.
  unsigned long long magnitude =
      n.negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, magnitude);
  n.digits.assign(buf, res.ptr);
  StripLeadingZeros(&n);
  return n;
}

// Takes the shortest digits that read back as the same double and works out the scale from the
// exponent. 1234.5 prints as 1.2345e+03: digits 12345, four of them after the point, so the shift
// is 3 - 4 = -1 and the scale is 1. Infinities and NaN give 0.
DecimalNumber DecimalFromDouble(double value) {
  DecimalNumber n;
  if (!std::isfinite(value) || value == 0.0) return n;
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
  // d.ddddde[+-]xx
  std::size_t e = s.find('e');
  std::string_view mant = s.substr(0, e);
  int exp10 = 0;
  // from_chars takes a minus sign but not a plus, so the plus is stepped over.
  std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), exp10);
  std::size_t i = 0;
  if (mant[0] == '-') {
    n.negative = true;
    i = 1;
  }
  int frac_digits = 0;
  bool point = false;
  for (; i < mant.size(); ++i) {
    if (mant[i] == '.') {
      point = true;
      continue;
    }
    n.digits.push_back(mant[i]);
    if (point) ++frac_digits;
  }
  // value = digits * 10^(exp10 - frac_digits)
  int shift = exp10 - frac_digits;
  if (shift >= 0) {
    // The value is an integer with more places than digits; zeros fill them, as the scale is not
    // allowed below 0.
    n.digits.append(static_cast<std::size_t>(shift), '0');
    n.scale = 0;
  } else {
    n.scale = -shift;
  }
  Normalize(&n);
  return n;
}

// Builds text such as 12345e-1 and lets from_chars round once, instead of multiplying or dividing
// by powers of ten with an error at each step.
double DecimalToDouble(const DecimalNumber& n) {
  if (n.IsZero()) return 0.0;
  std::string text;
  if (n.negative) text.push_back('-');
  text += n.digits;
  text += 'e';
  text += IntegerText(-static_cast<long long>(n.scale));
  double v = 0.0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  if (res.ec == std::errc::result_out_of_range) {
    return n.negative ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
  }
  return v;
}

// Uses only the digits before the point, so it truncates toward zero: -12.9 gives -12. Values out
// of range are clamped.
long long DecimalToLong(const DecimalNumber& n) {
  if (n.IsZero()) return 0;
  std::size_t int_len = n.digits.size() > static_cast<std::size_t>(n.scale)
                            ? n.digits.size() - static_cast<std::size_t>(n.scale)
                            : 0;
  unsigned long long v = 0;
  // The negative side reaches one further than the positive side.
  const unsigned long long limit = n.negative
      ? static_cast<unsigned long long>(std::numeric_limits<long long>::max()) + 1ULL
      : static_cast<unsigned long long>(std::numeric_limits<long long>::max());
  for (std::size_t i = 0; i < int_len; ++i) {
    unsigned d = static_cast<unsigned>(n.digits[i] - '0');
    // Tests v * 10 + d against the limit without computing it, as the product could wrap. With v
    // at 922337203685477580, a last digit of 7 still passes for a positive number and an 8 clamps.
    if (v > (limit - d) / 10) {
      v = limit;
      break;
    }
    v = v * 10 + d;
  }
  // A magnitude equal to the limit cannot be negated as a signed value, so it is answered
  // directly.
  if (n.negative) return v == limit ? std::numeric_limits<long long>::min() : -static_cast<long long>(v);
  return static_cast<long long>(v);
}

// Rounds half away from zero on the digit string, then pads on the left. 12.345 with width 8 and 2
// decimals: the 5 is cut off, 1234 becomes 1235, and the result is 12.35 after three blanks.
std::string FormatDecimal(const DecimalNumber& n, int width, int decimals) {
  if (width <= 0) return {};
  if (decimals < 0) decimals = 0;
  // Bring the digits to exactly `decimals` fraction digits.
  std::string digits = n.digits;
  int scale = n.scale;
  if (scale > decimals) {
    std::size_t cut = static_cast<std::size_t>(scale - decimals);
    bool round_up = false;
    // When the cut takes all the digits, the first one still decides: 0.6 to 0 decimals gives 1. A
    // cut longer than the digits, as for 0.06, leaves zero.
    if (cut <= digits.size()) {
      const std::size_t keep = digits.size() - cut;
      round_up = digits[keep] >= '5';
      digits.erase(keep);
    } else {
      digits.clear();  // far below one unit of the last decimal
    }
    if (round_up) {
      int i = static_cast<int>(digits.size()) - 1;
      while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') {
        digits[static_cast<std::size_t>(i)] = '0';
        --i;
      }
      // The carry ran through all the digits, or none were left: 9.99 to 1 decimal goes from 99 to
      // 100 and prints as 10.0.
      if (i < 0) {
        digits.insert(digits.begin(), '1');
      } else {
        ++digits[static_cast<std::size_t>(i)];
      }
    }
    scale = decimals;
  }
  if (scale < decimals) {
    digits.append(static_cast<std::size_t>(decimals - scale), '0');
    scale = decimals;
  }
  // Pad so that there is at least one integer digit.
  if (digits.size() < static_cast<std::size_t>(decimals) + 1) {
    digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
  }
  // Tested after rounding, so that -0.004 with 2 decimals prints as 0.00 without a sign.
  bool all_zero = digits.find_first_not_of('0') == std::string::npos;
  std::string text;
  if (n.negative && !all_zero) text.push_back('-');
  std::size_t int_len = digits.size() - static_cast<std::size_t>(decimals);
  // Leading zeros of the integer part, keeping one.
  std::size_t lead = 0;
  while (lead + 1 < int_len && digits[lead] == '0') ++lead;
  text.append(digits, lead, int_len - lead);
  if (decimals > 0) {
    text.push_back('.');
    text.append(digits, int_len, std::string::npos);
  }
  // A number that is too wide becomes a row of asterisks; digits are never cut off.
  if (text.size() > static_cast<std::size_t>(width)) return std::string(static_cast<std::size_t>(width), '*');
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

// Gives up decimals until the number fits. 123.456 in width 5 fails with 3 and 2 decimals and
// gives 123.5 with 1. Each try starts again from `n`, so the value is rounded only once. If the
// integer part alone is too wide, the asterisks stay.
std::string FormatFitting(const DecimalNumber& n, int width, int decimals) {
  std::string text = FormatDecimal(n, width, decimals);
  while (!text.empty() && text[0] == '*' && decimals > 0) text = FormatDecimal(n, width, --decimals);
  return text;
}

namespace {

// The last entry, 10^19, is the largest power of ten that 64 unsigned bits can hold.
constexpr std::uint64_t kPow10[20] = {1ULL,
                                      10ULL,
                                      100ULL,
                                      1000ULL,
                                      10000ULL,
                                      100000ULL,
                                      1000000ULL,
                                      10000000ULL,
                                      100000000ULL,
                                      1000000000ULL,
                                      10000000000ULL,
                                      100000000000ULL,
                                      1000000000000ULL,
                                      10000000000000ULL,
                                      100000000000000ULL,
                                      1000000000000000ULL,
                                      10000000000000000ULL,
                                      100000000000000000ULL,
                                      1000000000000000000ULL,
                                      10000000000000000000ULL};
// Any number of 18 digits fits the mantissa, and a scale up to 18 is a valid index into kPow10.
constexpr int kSmallDigits = 18;

}  // namespace

// On false, *out is left at its default value.
bool SmallOf(const NumberScan& scan, SmallDecimal* out) {
  *out = SmallDecimal{};
  if (scan.IsZero()) return true;
  std::size_t significant = scan.integer.size() + scan.fraction.size();
  // Zeros right after the point take no room in the mantissa: 0.0005 has one significant digit but
  // scale 4. The scale has its own limit in the next test.
  if (scan.integer.empty()) significant -= scan.fraction.find_first_not_of('0');
  if (significant > kSmallDigits || scan.fraction.size() > kSmallDigits) return false;
  std::uint64_t m = 0;
  for (char c : scan.integer) m = m * 10 + static_cast<unsigned>(c - '0');
  for (char c : scan.fraction) m = m * 10 + static_cast<unsigned>(c - '0');
  out->negative = scan.negative;
  out->mantissa = m;
  out->scale = static_cast<int>(scan.fraction.size());
  return true;
}

// Text without a number also answers true, with a zero value, so the caller has to look at *kind
// as well.
bool ParseSmall(std::string_view text, NumberParse* kind, SmallDecimal* out) {
  const NumberScan scan = ScanNumber(text);
  *kind = scan.kind;
  return SmallOf(scan, out);
}

namespace {

// Exact powers of ten as doubles (all below 2^53).
constexpr double kPow10Double[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The shortest fixed text of `value` without printing it: the fewest
// decimals s for which an integer m reads back as value, m / 10^s being
// one correctly rounded division when m < 2^53 and 10^s is exact. When two
// neighbours of m also read back the shortest text would have to pick
// between them; that and anything out of range is left to the general path.
bool ShortestFixed(double value, SmallDecimal* out) {
  const double magnitude = value < 0 ? -value : value;
  // Written as a negation so that a NaN is turned away too.
  if (!(magnitude < 4e15)) return false;
  // For 0.1, no decimals gives m = 0, which does not read back; one decimal gives m = 1, and 1 /
  // 10 is the value, so the answer is 1 with scale 1.
  for (int s = 0; s < 16; ++s) {
    const double p = kPow10Double[s];
    const double scaled = magnitude * p;
    if (scaled >= 9007199254740992.0) return false;  // 2^53
    const auto m = static_cast<std::uint64_t>(scaled + 0.5);
    const auto reads_back = [&](std::uint64_t c) { return static_cast<double>(c) / p == magnitude; };
    const bool hit = reads_back(m);
    // Below 2^50 an integer that reads back lies within a quarter of the
    // exact product, so m is the only candidate; above, its neighbours are
    // asked too.
    if (scaled < 1125899906842624.0) {
      if (!hit) continue;
    } else {
      const bool below = m > 0 && reads_back(m - 1);
      const bool above = reads_back(m + 1);
      if (!hit && !below && !above) continue;
      // Only a lone hit on m itself settles the answer here.
      if (!hit || below || above) return false;
    }
    std::uint64_t mantissa = m;
    int scale = s;
    while (scale > 0 && mantissa % 10 == 0) {
      mantissa /= 10;
      --scale;
    }
    *out = SmallDecimal{};
    if (mantissa != 0) {
      out->negative = value < 0;
      out->mantissa = mantissa;
      out->scale = scale;
    }
    return true;
  }
  return false;
}

}  // namespace

// Tries plain arithmetic first and prints the double only when that gives no answer. 1e20 fails on
// both ways, as its 21 digits exceed the mantissa's limit.
bool SmallFromDouble(double value, SmallDecimal* out) {
  if (!std::isfinite(value)) return false;
  if (value == 0.0) {
    *out = SmallDecimal{};
    return true;
  }
  if (ShortestFixed(value, out)) return true;
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (res.ec != std::errc()) return false;
  NumberParse kind;
  return ParseSmall(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)), &kind, out) &&
         kind == NumberParse::kNumber;
}

bool SmallToDouble(const SmallDecimal& n, double* out) {
  // Both operands are exact doubles, so one division rounds correctly.
  if (n.mantissa > (1ULL << 53) || n.scale > 18) return false;
  double v = static_cast<double>(n.mantissa) / static_cast<double>(kPow10[n.scale]);
  *out = n.negative ? -v : v;
  return true;
}

// Reads a double in one pass, with the same rules for blanks and signs as ScanNumber. "12.50"
// gives m = 1250 and scale 2, and 1250 / 100 is 12.5. Text without digits answers true with 0;
// false means that the number is too long for this method.
bool QuickDouble(std::string_view text, double* out) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end && IsBlank(*p)) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
    while (p < end && *p == ' ') ++p;
  }
  // The digits as they stand, trailing fraction zeros included: the value
  // is the same rational, and a division of two exact doubles rounds it the
  // same way whatever the scale.
  std::uint64_t m = 0;
  int digits = 0;
  int scale = 0;
  bool any = false;
  for (; p < end && IsDigit(*p); ++p) {
    any = true;
    m = m * 10 + static_cast<unsigned>(*p - '0');
    // Counts from the first non-zero digit on. A very long text can wrap m, but the count has
    // passed 15 by then and the result is refused below.
    digits += m != 0;
  }
  if (p < end && *p == '.') {
    for (++p; p < end && IsDigit(*p); ++p) {
      any = true;
      m = m * 10 + static_cast<unsigned>(*p - '0');
      digits += m != 0;
      ++scale;
    }
  }
  // Fifteen digits keep m below 10^15, and so below 2^53, where it converts exactly.
  if (digits > 15 || scale > kSmallDigits) return false;
  if (!any || m == 0) {
    *out = 0.0;  // blank, unreadable or zero: never a negative zero
    return true;
  }
  const double v = scale == 0 ? static_cast<double>(m) : static_cast<double>(m) / static_cast<double>(kPow10[scale]);
  *out = negative ? -v : v;
  return true;
}

// Divides the magnitude and adds the sign afterwards, which truncates toward zero: 129 with scale
// 1 gives 12, or -12 when negative.
long long SmallToLong(const SmallDecimal& n) {
  std::uint64_t whole = n.mantissa / kPow10[n.scale];
  const std::uint64_t max = static_cast<std::uint64_t>(std::numeric_limits<long long>::max());
  if (n.negative) return whole > max ? std::numeric_limits<long long>::min() : -static_cast<long long>(whole);
  return whole > max ? std::numeric_limits<long long>::max() : static_cast<long long>(whole);
}

// False means that nothing was written to `out`. A number too wide for the field answers true and
// leaves asterisks, as FormatDecimal does.
bool FormatSmall(const SmallDecimal& n, int width, int decimals, char* out) {
  if (width <= 0 || decimals < 0 || decimals > kSmallDigits) return false;
  std::uint64_t m = n.mantissa;
  if (n.scale > decimals) {
    const std::uint64_t p = kPow10[n.scale - decimals];
    const std::uint64_t r = m % p;
    m /= p;
    // Compares r with p - r because doubling r could overflow. 12.345 to 2 decimals: p is 10, r is
    // 5, so 1234 becomes 1235.
    if (r >= p - r) ++m;  // half away from zero
  } else if (n.scale < decimals) {
    const std::uint64_t p = kPow10[decimals - n.scale];
    // The added zeros would overflow 64 bits, so the value is refused before multiplying.
    if (m > std::numeric_limits<std::uint64_t>::max() / p) return false;
    m *= p;
  }
  // From the right: the decimals, the point, the integer part (at least
  // one digit: "0.05", not ".05"), the sign.
  char text[48];
  char* const end = text + sizeof text;
  char* q = end;
  std::uint64_t v = m;
  for (int k = 0; k < decimals; ++k, v /= 10) *--q = static_cast<char>('0' + v % 10);
  if (decimals > 0) *--q = '.';
  do {
    *--q = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  // No sign when rounding has left only zeros.
  if (n.negative && m != 0) *--q = '-';
  const auto total = static_cast<int>(end - q);
  if (total > width) {
    std::memset(out, '*', static_cast<std::size_t>(width));
    return true;
  }
  std::memset(out, ' ', static_cast<std::size_t>(width - total));
  std::memcpy(out + (width - total), q, static_cast<std::size_t>(total));
  return true;
}

bool FormatSmallFitting(const SmallDecimal& n, int width, int decimals, char* out) {
  if (!FormatSmall(n, width, decimals, out)) return false;
  // A formatted number starts with a blank, a minus or a digit, so an asterisk in the first place
  // can only mean that it did not fit.
  while (out[0] == '*' && decimals > 0) {
    if (!FormatSmall(n, width, --decimals, out)) return false;
  }
  return true;
}

// Copies the scanned digits without arithmetic, which works only when nothing has to be rounded
// and the number fits; otherwise it answers false and writes nothing. "-12.5" with width 8 and 2
// decimals takes 6 characters after 2 blanks. The scanned text must not overlap `out`, because the
// blanks are written before the digits are copied.
bool FormatScanned(const NumberScan& n, int width, int decimals, char* out) {
  if (width <= 0 || decimals < 0 || n.fraction.size() > static_cast<std::size_t>(decimals)) return false;
  const std::size_t integer = n.integer.empty() ? 1 : n.integer.size();
  const std::size_t total = (n.negative ? 1 : 0) + integer + (decimals > 0 ? static_cast<std::size_t>(decimals) + 1 : 0);
  if (total > static_cast<std::size_t>(width)) return false;
  std::memset(out, ' ', static_cast<std::size_t>(width) - total);
  char* q = out + (static_cast<std::size_t>(width) - total);
  if (n.negative) *q++ = '-';
  if (n.integer.empty()) {
    *q++ = '0';
  } else {
    std::memcpy(q, n.integer.data(), integer);
    q += integer;
  }
  if (decimals > 0) {
    *q++ = '.';
    if (!n.fraction.empty()) std::memcpy(q, n.fraction.data(), n.fraction.size());
    // Puts back the trailing zeros that the scan left out, up to the wanted decimals.
    std::memset(q + n.fraction.size(), '0', static_cast<std::size_t>(decimals) - n.fraction.size());
  }
  return true;
}

std::string IntegerText(long long value) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  // to_chars writes no terminator, so the end pointer sets the length.
  return std::string(buf, res.ptr);
}

}  // namespace tabmend::xbase
