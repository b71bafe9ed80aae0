/*
 * Checks how narrative text becomes lines of at most 80 characters. Text keeps its own lines while
 * each fits and there are no more than 50; otherwise everything is joined with blanks and cut
 * every 80 characters. Small helpers build texts and results for both sides of that limit, and a
 * test with random texts checks that no printable character is lost.
 */
#include "convert/narrative_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tabmend::convert {
namespace {

using Lines = std::vector<std::string>;

// "L1\r\nL2\r\n...Ln": n lines, n - 1 line breaks.
std::string NumberedLines(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) {
    if (i > 1) text += "\r\n";
    text += "L" + std::to_string(i);
  }
  return text;
}

Lines NumberedResult(int n) {
  Lines lines;
  for (int i = 1; i <= n; ++i) lines.push_back("L" + std::to_string(i));
  return lines;
}

// The same words joined by single blanks and cut every 80 characters.
Lines JoinedAndCut(int n) {
  // For 51 lines the joined text has 144 characters of words and 50 blanks, 194 in all, giving
  // pieces cut from 80, 80 and 34.
  std::string joined;
  for (int i = 1; i <= n; ++i) joined += (i > 1 ? " L" : "L") + std::to_string(i);
  Lines lines;
  // The cuts stay at multiples of 80 in the joined text; trimming a piece does not move the next
  // one.
  for (std::size_t at = 0; at < joined.size(); at += 80) {
    std::string piece = joined.substr(at, 80);
    while (!piece.empty() && piece.front() == ' ') piece.erase(0, 1);
    while (!piece.empty() && piece.back() == ' ') piece.pop_back();
    lines.push_back(piece);
  }
  return lines;
}

TEST(KeepPrintable, KeepsCodes32To126ThenTrims) {
  // The tab is dropped and not replaced by a blank. Code 127 goes, while "~", code 126, stays. The
  // literal is broken before "c" because "\x01c" would be read as a single escape.
  EXPECT_EQ(KeepPrintable("  a\tb\x01" "c\x7f\xe9 d~  "), "abc d~");
  EXPECT_EQ(KeepPrintable("\x01\x02\xff"), "");
  EXPECT_EQ(KeepPrintable(""), "");
}

TEST(SplitNarrativeLines, Cases) {
  const std::string x80(80, 'x');
  const std::string x81(81, 'x');
  struct Case {
    const char* what;
    std::string text;
    Lines expected;
  };
  // One line too long changes the whole text: 81 x and "yy" join to 84 characters, cut into 80 x
  // and "x yy".
  const std::vector<Case> cases = {
      {"empty", "", {}},
      {"blank and breaks only", "  \r\n \r\n\t", {}},
      {"no printable character", "\x01\x02\xff\r\n\x7f", {}},
      {"one line", "  hello world  ", {"hello world"}},
      {"three lines", "one\r\ntwo\r\nthree", {"one", "two", "three"}},
      {"blank lines between vanish", "one\r\n\r\n  \r\n two", {"one", "two"}},
      {"a lone line feed is no break", "one\ntwo\rthree", {"onetwothree"}},
      {"control characters dropped inside a line", "a\tb\x01" "c", {"abc"}},
      {"a line of exactly 80 stays", x80 + "\r\nend", {x80, "end"}},
      {"a line of 81 joins and cuts the whole", x81 + "\r\nyy", {x80, "x yy"}},
      {"a cut piece is trimmed", x80 + " b", {x80, "b"}},
      {"a long line after short ones", "a\r\n" + x81, {"a " + std::string(78, 'x'), "xxx"}},
      {"49 breaks: the 50th line takes the last slot", NumberedLines(50), NumberedResult(50)},
      {"48 breaks", NumberedLines(49), NumberedResult(49)},
      {"50 breaks: the rest joins the cut text", NumberedLines(51), JoinedAndCut(51)},
      {"far beyond the slots", NumberedLines(120), JoinedAndCut(120)},
      {"nothing printable after the 50th break", NumberedLines(50) + "\r\n \x01 ", NumberedResult(50)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitNarrativeLines(c.text), c.expected) << c.what;
  }
}

// Whatever the text, every line fits its 80 characters, none is empty or
// padded, and every printable non-blank character reaches a line in order.
TEST(SplitNarrativeLines, EveryPrintableCharacterReachesALine) {
  // The fixed seed repeats the same texts on each run, so a reported round can be played again.
  std::mt19937 random(20261223);
  const std::vector<std::string> parts = {"\r\n", "\r\n\r\n", " ", "  ", "\t", "\n", "\x01", "\xe9",
                                          "word", "w", std::string(79, 'a'), std::string(85, 'b')};
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const int count = std::uniform_int_distribution<int>(0, 300)(random);
    for (int i = 0; i < count; ++i) {
      text += parts[std::uniform_int_distribution<std::size_t>(0, parts.size() - 1)(random)];
    }
    std::string expected;
    for (const char ch : text) {
      const auto code = static_cast<unsigned char>(ch);
      // Blanks are left out on both sides, since joining adds some and trimming removes others.
      if (code > 32 && code <= 126) expected.push_back(ch);
    }
    std::string got;
    const Lines lines = SplitNarrativeLines(text);
    for (const std::string& line : lines) {
      // Must come before front() and back(), which are undefined on an empty string.
      ASSERT_FALSE(line.empty());
      ASSERT_LE(line.size(), 80u);
      ASSERT_NE(line.front(), ' ');
      ASSERT_NE(line.back(), ' ');
      for (const char ch : line) {
        if (ch != ' ') got.push_back(ch);
      }
    }
    ASSERT_EQ(got, expected) << "round " << round;
  }
}

}  // namespace
}  // namespace tabmend::convert
