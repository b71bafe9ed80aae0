// Numbers in the form N and F fields store them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "xbase/values/number_bytes.h"
#include "xbase/values/number_text.h"
#include "xbase/values/number_words.h"

namespace tabmend::xbase {
namespace {

// Checks how number text is parsed, rounded and formatted, with the general DecimalNumber
// functions as the reference for the faster forms. Literal cases first fix what ParseDecimal and
// FormatDecimal must give; ExpectSmallAgrees then sends one text through the scanning,
// small-integer and word-wise paths and compares their answers with the general ones. In that
// comparison a fast path may decline a text by answering false, but an answer it does give must
// match exactly. The word-wise reader is also held against strtod, and there its refusals are
// checked too. The generators have fixed seeds, so a failing text comes back on every run.
struct FormatCase {
  const char* text;
  int width;
  int decimals;
  const char* stored;
};

// The width counts sign and point, and rounding comes before the width check: 999.995 becomes
// 1000.00, seven characters, and fills a field of six with asterisks.
TEST(NumberTextTest, FormatsTextAsDbaseStoresIt) {
  const FormatCase cases[] = {
      {"12.1235", 20, 4, "             12.1235"},
      {"0", 20, 4, "              0.0000"},
      {"1.2", 10, 2, "      1.20"},
      {"-12.5", 8, 2, "  -12.50"},
      {"2.675", 6, 2, "  2.68"},    // half away from zero, in decimal
      {"-2.675", 6, 2, " -2.68"},
      {"2.665", 6, 2, "  2.67"},
      {"0.5", 3, 0, "  1"},
      {"-0.5", 3, 0, " -1"},
      {"-0.004", 6, 2, "  0.00"},  // no "-0.00"
      {"999.995", 6, 2, "******"}, // rounds up past the width
      {"999.994", 6, 2, "999.99"},
      {".5", 5, 2, " 0.50"},       // leading zero always written
      {"  +7", 3, 0, "  7"},
      {"0012.30", 7, 1, "   12.3"},
      {"123456", 5, 0, "*****"},
      {"12abc", 4, 0, "  12"},      // VAL() reads the leading number
      {"99999999999999999999", 20, 0, "99999999999999999999"},
  };
  for (const FormatCase& c : cases) {
    DecimalNumber n;
    ASSERT_EQ(ParseDecimal(c.text, &n), NumberParse::kNumber) << c.text;
    EXPECT_EQ(FormatDecimal(n, c.width, c.decimals), c.stored) << c.text;
  }
}

// Blank means nothing was entered; kNone means there is text but no number in it, as with overflow
// asterisks or a sign without digits.
TEST(NumberTextTest, BlankAndUnreadableText) {
  DecimalNumber n;
  EXPECT_EQ(ParseDecimal("     ", &n), NumberParse::kBlank);
  EXPECT_EQ(ParseDecimal("", &n), NumberParse::kBlank);
  EXPECT_EQ(ParseDecimal("*****", &n), NumberParse::kNone);
  EXPECT_EQ(ParseDecimal("abc", &n), NumberParse::kNone);
  EXPECT_EQ(ParseDecimal(" - ", &n), NumberParse::kNone);
}

TEST(NumberTextTest, DoublesRoundInDecimal) {
  // The binary double nearest 2.675 lies below it; dBASE still gives 2.68.
  EXPECT_EQ(FormatDecimal(DecimalFromDouble(2.675), 6, 2), "  2.68");
  // The double nearest 1.005 also lies just below it, so rounding the binary value would give
  // 1.00.
  EXPECT_EQ(FormatDecimal(DecimalFromDouble(1.005), 6, 2), "  1.01");
  // With no decimals the half rounds away from zero, to -1235.
  EXPECT_EQ(FormatDecimal(DecimalFromDouble(-1234.5), 8, 0), "   -1235");
  EXPECT_EQ(FormatDecimal(DecimalFromDouble(1e-7), 8, 2), "    0.00");
  EXPECT_EQ(FormatDecimal(DecimalFromDouble(1.5e15), 16, 0), "1500000000000000");
  EXPECT_EQ(FormatDecimal(DecimalFromDouble(0.0), 5, 1), "  0.0");
  EXPECT_DOUBLE_EQ(DecimalToDouble(DecimalFromDouble(325.32)), 325.32);
}

TEST(NumberTextTest, IntegersTruncateAndClamp) {
  DecimalNumber n;
  ParseDecimal("  -12.99", &n);
  // Truncates towards zero; rounding would give -13.
  EXPECT_EQ(DecimalToLong(n), -12);
  ParseDecimal("99999999999999999999999", &n);
  // A value beyond the range stops at the largest long long and does not wrap.
  EXPECT_EQ(DecimalToLong(n), std::numeric_limits<long long>::max());
  // The magnitude of the smallest long long has no positive counterpart in that type, so code that
  // simply negates it would overflow. The text fills the 20 columns exactly.
  EXPECT_EQ(FormatDecimal(DecimalFromLong(std::numeric_limits<long long>::min()), 20, 0),
            "-9223372036854775808");
  EXPECT_EQ(IntegerText(-42), "-42");
}

// SmallOfWords of `t` placed after bytes that must not be read as part of
// it (digits, a point and a minus sign), and the double of its answer.
bool WordsOf(const std::string& t, SmallDecimal* out) {
  // The readers get the end of the field and its length. The 17 bytes in front let a load of two
  // 8-byte words back from the end stay inside the string, even when t is empty.
  const std::string record = "-9.87654321012345" + t;
  const char* end = record.data() + record.size();
  SmallDecimal plain;
  const bool read = SmallOfWords(end, t.size(), out);
  // Both word readers must accept the same texts and split them into the same sign, mantissa and
  // scale.
  EXPECT_EQ(SmallOfPlainWords(end, t.size(), &plain), read) << t;
  if (read) {
    EXPECT_TRUE(plain.negative == out->negative && plain.mantissa == out->mantissa && plain.scale == out->scale) << t;
  }
  return read;
}
// The direct reader must accept a text exactly when SmallOfWords and SmallToDouble both do, and
// give the same double. The inner call picks the overload above by pointer type, so its checks run
// here too.
bool WordsOf(const std::string& t, double* out) {
  const std::string record = "-9.87654321012345" + t;
  const bool read = QuickDoubleWords(record.data() + record.size(), t.size(), out);
  SmallDecimal n;
  double v = 0;
  EXPECT_EQ(read, WordsOf(t, &n) && SmallToDouble(n, &v)) << t;
  if (read) {
    EXPECT_EQ(*out, v) << t;
  }
  return read;
}

// The integer fast paths must give exactly what the general forms give.
void ExpectSmallAgrees(const std::string& t) {
  NumberParse kind;
  SmallDecimal small;
  DecimalNumber general;
  const NumberParse general_kind = ParseDecimal(t, &general);
  const NumberScan scan = ScanNumber(t);
  for (int width : {1, 4, 8, 12, 20, 40}) {
    for (int decimals : {0, 1, 2, 4, 10, 30}) {
      char buf[64];
      // A false answer leaves nothing to compare. The string is built with an explicit length
      // because the result is taken as exactly `width` bytes; buf has room for the widest, 40.
      if (FormatScanned(scan, width, decimals, buf)) {
        EXPECT_EQ(std::string(buf, static_cast<std::size_t>(width)), FormatDecimal(general, width, decimals))
            << t << " " << width << "," << decimals;
      }
    }
  }
  double quick = 0;
  if (QuickDouble(t, &quick)) {
    EXPECT_EQ(quick, DecimalToDouble(general)) << t;
    // Negative zero compares equal to zero, so the check above cannot see it. The sign bit shows
    // that text such as "-0.00" gives a plain zero.
    EXPECT_FALSE(quick == 0 && std::signbit(quick)) << t;
  }
  SmallDecimal words;
  if (WordsOf(t, &words)) {
    double v = 0;
    if (SmallToDouble(words, &v)) {
      EXPECT_EQ(v, DecimalToDouble(general)) << t;
      EXPECT_FALSE(v == 0 && std::signbit(v)) << t;
    }
    EXPECT_EQ(SmallToLong(words), DecimalToLong(general)) << t;
  }
  // Text that ParseSmall declines ends here, so the checks that do not depend on it come first.
  if (!ParseSmall(t, &kind, &small)) return;
  // Blank and unreadable text must be told apart in the same way; beyond that, only a number has a
  // value to compare.
  ASSERT_EQ(kind, general_kind) << t;
  if (kind != NumberParse::kNumber) return;
  EXPECT_EQ(SmallToLong(small), DecimalToLong(general)) << t;
  double d = 0;
  if (SmallToDouble(small, &d)) {
    EXPECT_EQ(d, DecimalToDouble(general)) << t;
  }
  for (int width : {1, 4, 8, 12, 20}) {
    for (int decimals : {0, 1, 2, 4, 10}) {
      char buf[64];
      if (FormatSmall(small, width, decimals, buf)) {
        EXPECT_EQ(std::string(buf, static_cast<std::size_t>(width)), FormatDecimal(general, width, decimals))
            << t << " " << width << "," << decimals;
      }
      // The fitting form gives up decimals before it writes asterisks, so its reference is
      // FormatFitting, not FormatDecimal.
      if (FormatSmallFitting(small, width, decimals, buf)) {
        EXPECT_EQ(std::string(buf, static_cast<std::size_t>(width)), FormatFitting(general, width, decimals))
            << t << " " << width << "," << decimals;
      }
    }
  }
}

TEST(NumberTextTest, SmallFormsAgreeWithTheGeneralForms) {
  std::uint64_t seed = 12345;
  auto next = [&] {
    // The low bits of such a generator repeat quickly, the lowest simply alternating, so the shift
    // drops them before the remainders are taken.
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return seed >> 11;
  };
  const char* fixed[] = {"0", "-0.5", "0.05", "  +12.345", "999.995", "1e5", "12.3.4", "-", " . ", "00012.3400"};
  std::vector<std::string> texts(std::begin(fixed), std::end(fixed));
  for (int i = 0; i < 5000; ++i) {
    std::string t = (next() % 2) ? "-" : "";
    const int digits = 1 + static_cast<int>(next() % 19);
    for (int d = 0; d < digits; ++d) t.push_back(static_cast<char>('0' + next() % 10));
    // Puts the point anywhere after the sign, ends included: "-12" can become "-.12", "-1.2" or
    // "-12.", but never ".-12".
    if (next() % 2) t.insert(t.size() - static_cast<std::size_t>(next() % (t.size() + 1 - (t[0] == '-'))), ".");
    texts.push_back(t);
  }
  for (const std::string& t : texts) ExpectSmallAgrees(t);
  for (double v : {2.675, -1.005, 1e-7, 123456789.125, 0.1 + 0.2, -0.0, 5e-324, 1e21}) {
    SmallDecimal small;
    // Doubles that the small form cannot take are skipped; those it takes must then format in 16
    // columns.
    if (!SmallFromDouble(v, &small)) continue;
    char buf[16];
    ASSERT_TRUE(FormatSmall(small, 16, 3, buf));
    EXPECT_EQ(std::string(buf, 16), FormatDecimal(DecimalFromDouble(v), 16, 3)) << v;
  }
}

// Field bytes of every odd kind, in widths from one to wider than an
// integer or a double holds.
TEST(NumberTextTest, SmallFormsAgreeOnFieldBytes) {
  testing::NumberBytes bytes(77);
  for (int width : {1, 3, 10, 20, 40}) {
    // Besides the 3000 generated texts, Make puts in its fixed odd ones, cut or padded to each
    // width.
    for (const std::string& t : bytes.Make(width, 3000)) ExpectSmallAgrees(t);
  }
}

// Numbers as fields hold them, in every width and number of decimals and
// with mantissas of every length, read word-wise: the double strtod gives
// for the same text, and the word-wise reader takes each of them but the
// mantissas beyond 2^53.
TEST(NumberTextTest, WordReaderGivesTheCorrectlyRoundedDouble) {
  std::uint64_t seed = 2024;
  auto next = [&] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return seed >> 11;
  };
  for (int width = 1; width <= 16; ++width) {
    // At most width - 2 decimals leaves room for the point and one digit before it. The max keeps
    // width 1 at zero decimals.
    for (int decimals = 0; decimals <= std::max(0, width - 2); ++decimals) {
      for (int i = 0; i < 400; ++i) {
        // Room is what remains for sign and whole digits: width 8 with 2 decimals leaves 8 - 3 =
        // 5.
        const int room = width - (decimals > 0 ? decimals + 1 : 0);
        const bool negative = next() % 3 == 0 && room > 1;
        // Zero whole digits is allowed and gives forms like ".50"; a minus sign takes one place of
        // the room.
        const int int_digits = static_cast<int>(next() % static_cast<std::uint64_t>(room - negative + 1));
        std::string t = negative ? "-" : "";
        for (int d = 0; d < int_digits; ++d) t.push_back(static_cast<char>('0' + next() % 10));
        // Without decimals there would be no digit at all, so a zero is added.
        if (int_digits == 0 && decimals == 0) t += "0";
        if (decimals > 0) {
          t += '.';
          for (int d = 0; d < decimals; ++d) t.push_back(static_cast<char>('0' + next() % 10));
        }
        // Pads on the left to the full width. The min keeps the unsigned subtraction from
        // wrapping.
        t.insert(0, static_cast<std::size_t>(width) - std::min(t.size(), static_cast<std::size_t>(width)), ' ');
        double words = 0;
        const bool read = WordsOf(t, &words);
        const double expected = std::strtod(t.c_str(), nullptr);
        SmallDecimal small;
        NumberParse kind;
        ASSERT_TRUE(ParseSmall(t, &kind, &small)) << t;
        // A double holds every integer up to 2^53 exactly, so the reader must take each mantissa
        // up to that limit and refuse each one above it.
        EXPECT_EQ(read, small.mantissa <= (1ULL << 53)) << t;
        if (!read) continue;
        EXPECT_EQ(words, expected) << "'" << t << "' " << width << "," << decimals;
        // For "-0.00" strtod gives a negative zero, which is not below zero, so this line demands
        // a plain zero from the reader.
        EXPECT_EQ(std::signbit(words), expected < 0) << t;
      }
    }
  }
  // What the reader leaves to QuickDouble: other padding, signs and text
  // after the number, and fields wider than its two words.
  using namespace std::string_literals;
  // The last text has 17 digits, one byte more than two 8-byte words hold.
  for (const std::string& t : {" \0 12.5"s, "\t12"s, "+12.5"s, "- 12.5"s, "12.5  "s, "1 2"s, "12.5.1"s, "--1"s, "12-"s,
                                "1e5"s, "*****"s, "12,5"s, "  \x80" "1"s, "12345678901234567"s}) {
    double v = 0;
    EXPECT_FALSE(WordsOf(t, &v)) << t;
  }
  // Sixteen digits: up to 2^53 the mantissa is exact, one more is not.
  const struct {
    const char* text;
    bool read;
  } limits[] = {{"9007199254740992", true}, {"9007199254740993", false}, {".900719925474099", true},
                {"-900719925474099", true}, {"0000000000000001", true}};
  // Each of these texts fills all sixteen bytes, so a sign or a point takes the place of a digit.
  for (const auto& c : limits) {
    double v = 0;
    EXPECT_EQ(WordsOf(c.text, &v), c.read) << c.text;
    if (c.read) {
      EXPECT_EQ(v, std::strtod(c.text, nullptr)) << c.text;
    }
  }
}

// Value of a read as text: sign, digits, point; "0" for zero.
std::string Shown(const DecimalNumber& n) {
  // Formatting with the number's own scale rounds nothing. That "-5.00" is expected as "-5"
  // therefore also shows that parsing drops trailing decimal zeros.
  const std::string s = FormatDecimal(n, 64, n.scale);
  return s.substr(s.find_first_not_of(' '));
}

TEST(NumberTextTest, ReaderTakesOddFormsAndTellsGarbage) {
  using namespace std::string_literals;
  const struct {
    // A std::string, because several cases hold NUL bytes and a C string would end at the first
    // one.
    std::string text;
    NumberParse kind;
    const char* value;
    bool whole;  // nothing but blanks after the number
  } cases[] = {
      {"     -5.00"s, NumberParse::kNumber, "-5", true},
      {"-    5.00"s, NumberParse::kNumber, "-5", true},  // blanks between sign and digits
      {"\0\0\0\0\0\0" "5.00"s, NumberParse::kNumber, "5", true},  // NUL padding
      {"\t12.50"s, NumberParse::kNumber, "12.5", true},
      {"+  7"s, NumberParse::kNumber, "7", true},
      {"5.00      "s, NumberParse::kNumber, "5", true},  // written from the left
      {"12\0\0"s, NumberParse::kNumber, "12", true},
      {"  -0.00"s, NumberParse::kNumber, "0", true},  // a zero has no sign
      {".5"s, NumberParse::kNumber, "0.5", true},
      {"5."s, NumberParse::kNumber, "5", true},
      {"0012.30"s, NumberParse::kNumber, "12.3", true},
      {"-.050"s, NumberParse::kNumber, "-0.05", true},
      {"123456789012345678901234567890.5"s, NumberParse::kNumber, "123456789012345678901234567890.5", true},
      {"12abc"s, NumberParse::kNumber, "12", false},  // reading stops at the first other character
      {"12.3.4"s, NumberParse::kNumber, "12.3", false},
      {"1e5"s, NumberParse::kNumber, "1", false},
      {"12 3"s, NumberParse::kNumber, "12", false},
      {""s, NumberParse::kBlank, "0", false},
      {"   "s, NumberParse::kBlank, "0", false},
      {"\0\0\0"s, NumberParse::kBlank, "0", false},
      {"*****"s, NumberParse::kNone, "0", false},  // an overflow
      {"abc"s, NumberParse::kNone, "0", false},
      {"-"s, NumberParse::kNone, "0", false},
      {"."s, NumberParse::kNone, "0", false},
      {"- -5"s, NumberParse::kNone, "0", false},
      {"-\t5"s, NumberParse::kNone, "0", false},  // only spaces may follow the sign
      {"\x01" "5"s, NumberParse::kNone, "0", false},
  };
  for (const auto& c : cases) {
    const NumberScan scan = ScanNumber(c.text);
    // A new number each time: blank and unreadable text must leave it showing "0".
    DecimalNumber n;
    EXPECT_EQ(ParseDecimal(c.text, &n), c.kind) << c.text;
    EXPECT_EQ(scan.kind, c.kind) << c.text;
    EXPECT_EQ(Shown(n), c.value) << c.text;
    // "12abc" reads as the number 12 but is not whole, since letters follow; trailing blanks or
    // NULs do not count against it.
    EXPECT_EQ(IsWholeNumber(c.text, scan), c.whole) << c.text;
  }
}

// With two decimals 1234.567 needs seven characters. Width 6 therefore drops to one decimal,
// 1234.6, width 4 to none, 1235, and width 3 cannot hold even that. FormatDecimal never gives up
// decimals, so it writes asterisks at width 6.
TEST(NumberTextTest, FittingTakesFewerDecimalsBeforeAsterisks) {
  DecimalNumber n;
  ParseDecimal("1234.567", &n);
  EXPECT_EQ(FormatFitting(n, 8, 2), " 1234.57");
  EXPECT_EQ(FormatFitting(n, 6, 2), "1234.6");
  EXPECT_EQ(FormatFitting(n, 4, 2), "1235");
  EXPECT_EQ(FormatFitting(n, 3, 2), "***");
  EXPECT_EQ(FormatDecimal(n, 6, 2), "******");
}

}  // namespace
}  // namespace tabmend::xbase
