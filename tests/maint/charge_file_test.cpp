/*
 * Checks the text form of revenue code charges in both directions. FormatChargeAmount and
 * ParseChargeAmount convert single amounts, ChargeLine and ChargeFileText build the file text from
 * them, and SplitLines and ParseChargeLine take such text apart again. The cases sit in tables:
 * kAmounts is run both ways, while the other amount tables are run one way, since rounding and
 * alternative spellings do not survive a round trip.
 */
#include "maint/charge_file.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "maint/charge_amount.h"

namespace tabmend::maint {
namespace {

// One table row for either direction: the text is the expected result when formatting and the
// input when parsing.
struct AmountText {
  double amount;
  const char* text;
};

// Amounts and the exact text the file holds for them. Every text here reads
// back as the same double.
const AmountText kAmounts[] = {
    {125.5, "125.5"},
    {1200, "1200"},
    {-3.25, "-3.25"},
    {0.5, "0.5"},
    {19.99, "19.99"},
    {100, "100"},
    {0.1, "0.1"},
    {0.00001, "0.00001"},
    {-0.00001, "-0.00001"},
    {0.0000123456789012345, "0.0000123456789012345"},
    {0.000001, "1E-6"},
    {0.0000015, "1.5E-6"},
    {-1.5e-7, "-1.5E-7"},
    {1e15, "1E15"},
    {-1e15, "-1E15"},
    {1e20, "1E20"},
    {1.25e15, "1.25E15"},
    {123456789012345, "123456789012345"},
    {999999999999999, "999999999999999"},
    {12345678.9012345, "12345678.9012345"},
    {1e-300, "1E-300"},
    {0, "0"},
};

TEST(ChargeAmount, FormatsAndReadsBack) {
  for (const AmountText& c : kAmounts) {
    EXPECT_EQ(FormatChargeAmount(c.amount), c.text) << c.text;
    // Compared exactly, without a tolerance: the text must give back the very same double.
    EXPECT_EQ(ParseChargeAmount(c.text), c.amount) << c.text;
  }
}

// Doubles that need more than 15 digits are rounded to 15, then trailing
// zeros go; the exponent form is decided after rounding.
TEST(ChargeAmount, RoundsToFifteenDigits) {
  // 0.1 + 0.2 is stored as about 0.30000000000000004; 15 digits give 0.300000000000000, and
  // dropping the zeros leaves 0.3. 999999999999999.9 rounds up to 1000000000000000 and so takes
  // the exponent form 1E15, while 999999999999999 in the table above stays plain. Negative zero
  // loses its sign.
  const AmountText cases[] = {
      {0.1 + 0.2, "0.3"},
      {1.1 * 1.1, "1.21"},
      {4.35 * 100, "435"},
      {1.0 / 3, "0.333333333333333"},
      {-2.0 / 3, "-0.666666666666667"},
      {1234567890123456, "1.23456789012346E15"},
      {999999999999999.9, "1E15"},
      {0.0000099999999999999999, "0.00001"},
      {std::numeric_limits<double>::max(), "1.79769313486232E308"},
      {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
      {-0.0, "0"},
  };
  for (const AmountText& c : cases) EXPECT_EQ(FormatChargeAmount(c.amount), c.text) << c.text;
  // What the file then gives back is the 15-digit value.
  EXPECT_EQ(ParseChargeAmount(FormatChargeAmount(0.1 + 0.2)), 0.3);
}

// A charge that is not finite is written as a word and read back as 0, so it does not survive the
// file.
TEST(ChargeAmount, NonFiniteTextsAreNotNumbers) {
  EXPECT_EQ(FormatChargeAmount(std::numeric_limits<double>::quiet_NaN()), "NAN");
  EXPECT_EQ(FormatChargeAmount(std::numeric_limits<double>::infinity()), "INF");
  EXPECT_EQ(FormatChargeAmount(-std::numeric_limits<double>::infinity()), "-INF");
  for (const char* t : {"NAN", "INF", "-INF", "nan", "inf"})
    EXPECT_EQ(ParseChargeAmount(t), 0) << t;
}

TEST(ChargeAmount, ReadsOtherSpellings) {
  // Accepted are spaces around the number, a plus sign, leading zeros, a point with digits on only
  // one side, and an exponent with a small e or a sign.
  const AmountText cases[] = {
      {7, " 7 "},     {2, "+2"},      {0.5, ".5"},     {5, "5."},    {1000, "1e3"},
      {1000, "1E+3"}, {0.01, "1E-2"}, {-0.25, "-.25"}, {42, "0042"}, {1.5, "1.50"},
  };
  for (const AmountText& c : cases) EXPECT_EQ(ParseChargeAmount(c.text), c.amount) << c.text;
}

TEST(ChargeAmount, TextThatIsNotANumberIsZero) {
  // The whole text must be a number; a good beginning is not enough, so "12a" gives 0 and not 12.
  // "1E400" is well formed but too large for a double, and gives 0 rather than infinity.
  for (const char* t :
       {"",     " ",   "abc", "1,200", "1,5", "12.5.1", "1E",     "E5",  "1E+",  "--1",  "+-1",
        "0x10", "1 2", "12a", ".",     "-",   "1E400",  "-1E400", "$12", "(12)", "1e5.5"}) {
    EXPECT_EQ(ParseChargeAmount(t), 0) << '"' << t << '"';
  }
}

// Neither direction may follow the process locale.
TEST(ChargeAmount, IgnoresTheLocale) {
  // Systems name their locales differently, so the first name that can be set is used.
  const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "German_Germany.1252"};
  const char* set = nullptr;
  for (const char* n : names) {
    if ((set = std::setlocale(LC_ALL, n)) != nullptr) break;
  }
  if (set == nullptr) GTEST_SKIP() << "no locale with a decimal comma installed";
  const std::string text = FormatChargeAmount(1234.5);
  const double value = ParseChargeAmount("1234.5");
  // The locale belongs to the whole process. Both results are taken before this line and checked
  // after it, so a failed check cannot leave the comma locale set for later tests.
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(text, "1234.5");
  EXPECT_EQ(value, 1234.5);
}

TEST(ChargeFile, LinesAndText) {
  EXPECT_EQ(ChargeLine("0450", 125.5), "0450|125.5");
  EXPECT_EQ(ChargeLine("0300", 1200), "0300|1200");
  // The last line gets its line end too, which is why an empty list gives empty text and not a
  // lone line end.
  EXPECT_EQ(ChargeFileText({"0450|125.5", "0300|1200"}), "0450|125.5\r\n0300|1200\r\n");
  EXPECT_EQ(ChargeFileText({}), "");
}

TEST(ChargeFile, SplitsLikeATextFile) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  // CR LF counts as one line end, and a lone CR or LF as one each. So "a\n\rb" has two ends with
  // an empty line between them, and "a\r\r\nb" is a CR followed by a CR LF. A line end at the very
  // end opens no further line.
  const Case cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"\r\n", {""}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
}

TEST(ChargeFile, LineQualifiesOnlyWithBarFifth) {
  struct Case {
    const char* line;
    bool used;
    const char* code;
    double amount;
  };
  // The code is exactly the four bytes before the bar, with spaces kept. All that follows is the
  // amount, so "0450|1|2" offers "1|2", which is not a number and gives 0. Such a line still
  // counts as an entry; a bad amount does not disqualify it.
  const Case cases[] = {
      {"0450|125.5", true, "0450", 125.5},
      {"0300|-3.25", true, "0300", -3.25},
      {"0300|1E20", true, "0300", 1e20},
      {"0450|", true, "0450", 0},
      {"0450|abc", true, "0450", 0},
      {"0450|1|2", true, "0450", 0},
      {"0450|1,5", true, "0450", 0},
      {" 450|12", true, " 450", 12},
      {"450|12", false, "", 0},
      {"04500|12", false, "", 0},
      {"04|5|12", false, "", 0},
      {"|0450|12", false, "", 0},
      {"0450 12", false, "", 0},
      {"", false, "", 0},
  };
  for (const Case& c : cases) {
    std::optional<ChargeEntry> e = ParseChargeLine(c.line);
    ASSERT_EQ(e.has_value(), c.used) << c.line;
    // A line that does not qualify has no code or amount to compare.
    if (!e) continue;
    EXPECT_EQ(e->code, c.code) << c.line;
    EXPECT_EQ(e->amount, c.amount) << c.line;
  }
}

}  // namespace
}  // namespace tabmend::maint
