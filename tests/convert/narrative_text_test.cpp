#include <gtest/gtest.h>

#include <random>
#include <string>

#include "context/trim.h"
#include "convert/narrative_text.h"
#include "convert/paperwork_codes.h"

namespace tabmend::convert {
namespace {

using namespace std::string_literals;

TEST(CleanNarrativeTextTest, OneLineOfPrintableText) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"two\r\nwords", "two words"},
      {"\r\nstart and end\r\n", "start and end"},
      {"two\r\n\r\nbreaks", "two  breaks"},
      {"a\tb", "a b"},
      {"lone\rcr", "lone cr"},
      {"lone\nlf", "lone lf"},
      {"lf\n\rcr", "lf  cr"},           // not a pair: two spaces
      {"a\r\r\nb", "a  b"},             // the pair is the last two
      {"caf\xe9 \x7f\x01x", "caf    x"},  // above 126 and control bytes
      {"nul\0byte"s, "nul byte"},
      {" \t\r\n \r\n\x01 ", ""},
      {"", ""},
      {"\xff\xfe", ""},
      {"  keeps  inner  blanks  ", "keeps  inner  blanks"},
  };
  for (const Case& c : cases) EXPECT_EQ(CleanNarrativeText(c.in), c.out) << c.in;
}

// The rule as it was first written: fold one CR LF pair at a time and trim
// after each, then blank the other control bytes and trim again. The one
// pass must agree with it on any text.
std::string CleanStepByStep(std::string text) {
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) {
    text.replace(at, 2, " ");
    text = std::string(context::Trim(text));
  }
  for (char& c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u > 126) c = ' ';
  }
  return std::string(context::Trim(text));
}

TEST(CleanNarrativeTextTest, AgreesWithTheStepByStepRule) {
  std::mt19937 random(20261223);
  const std::string alphabet = "ab \t\r\n\r\n\x01\x7f\xe9"s + '\0';
  for (int round = 0; round < 5000; ++round) {
    std::string text(random() % 12, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    ASSERT_EQ(CleanNarrativeText(text), CleanStepByStep(text)) << ::testing::PrintToString(text);
  }
}

TEST(PaperworkCodesTest, ExactValuesOnly) {
  EXPECT_EQ(TransmissionCode("1"), "BM");
  EXPECT_EQ(TransmissionCode("2"), "FX");
  EXPECT_EQ(TransmissionCode("3"), "AA");
  EXPECT_EQ(TransmissionCode("L"), "EL");
  EXPECT_EQ(TransmissionCode("M"), "EM");
  for (const char* other : {"", "m", "l", "4", "X", "11"}) EXPECT_EQ(TransmissionCode(other), "AA") << other;

  EXPECT_EQ(ReportTypeCode("A"), "B2");
  EXPECT_EQ(ReportTypeCode("L"), "77");
  EXPECT_EQ(ReportTypeCode("Y"), "OZ");
  EXPECT_EQ(ReportTypeCode("3"), "RT");
  for (const char* none : {"", "K", "X", "a", "k", "0", "4", "AB"}) EXPECT_EQ(ReportTypeCode(none), "") << none;
}

}  // namespace
}  // namespace tabmend::convert
