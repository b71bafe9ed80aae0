/*
 * Tests the way from a release text to the number of the first update to run. Outcome joins the
 * two steps, parsing and then lookup, into one string, so that a refused text, an unlisted
 * release, a release with nothing to do and a start number can be compared alike. One test feeds
 * it chosen texts, and another compares the whole lookup with a second copy of the table written
 * out as notes.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <tuple>

#include "engine/release_table.h"
#include "engine/release_text.h"

namespace tabmend::engine {
namespace {

// What a release text comes to: the parse fails, or the lookup's outcome.
std::string Outcome(const std::string& text) {
  ReleaseNumber number;
  if (!ParseReleaseText(text, &number)) return "no release";
  FirstUpdate first = FirstUpdateFor(number);
  switch (first.kind) {
    case FirstUpdate::kStart: return std::to_string(first.start);
    case FirstUpdate::kNothingToDo: return "none";
    case FirstUpdate::kUnlisted: return "unlisted";
  }
  // Reached only by a kind outside the three above; it equals no expected text, so the case would
  // fail.
  return "?";
}

TEST(ReleaseText, TextsAndOutcomes) {
  const std::pair<const char*, const char*> cases[] = {
      {" 2 . 45 . 0 . 300 ", "201"},
      {"\t2.45.0.300\r\n", "201"},
      {"2.45.0.200", "200"},
      {"2.45.0.100", "200"},
      {"2.45.0.0", "unlisted"},
      {"1.83.0.100", "136"},
      {"1.83.0.200", "139"},
      {"1.83.0.300", "139"},
      {"2.24.0.100", "187"},
      {"2.24.0.200", "192"},
      {"3.4.0.0", "none"},
      {"3.5.0.0", "none"},
      {"3.9.0.0", "none"},
      {"3.10.0.0", "unlisted"},
      {"3.5.0.1", "unlisted"},
      {"3.4.0.100", "unlisted"},
      {"3.1.0.0", "203"},
      {"3.0.0.0", "203"},
      {"4.4.0.100", "203"},
      {"4.5.0.100", "unlisted"},
      {"2.59.0.100", "unlisted"},
      {"2.60.0.100", "202"},
      {"2.10.0.100", "unlisted"},
      {"2.11.0.100", "165"},
      {"7.0.0.0", "unlisted"},
      {"0.0.0.0", "unlisted"},
      {"6.8.0.0", "203"},
      {"6.9.0.0", "unlisted"},
      {"1.70.1.100", "unlisted"},
      {"1.70.0.100", "105"},
      {"01.070.0.0100", "105"},
      {"65535.65535.65535.65535", "unlisted"},
      // Texts that are no release.
      {"2.45.0", "no release"},
      {"2.45.0.300.1", "no release"},
      {"2.45.0.x", "no release"},
      {"2.45.0.70000", "no release"},
      {"2.45.0.65536", "no release"},
      {"-1.45.0.300", "no release"},
      {"+2.45.0.300", "no release"},
      {"2.45..300", "no release"},
      {".45.0.300", "no release"},
      {"2.45.0.", "no release"},
      {"2.4 5.0.300", "no release"},
      {"3.5.0.0x", "no release"},
      {"0x3.5.0.0", "no release"},
      {"abc", "no release"},
      {"", "no release"},
      {"   ", "no release"},
      {"99999999999999999999.0.0.0", "no release"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(Outcome(text), expected) << "text \"" << text << "\"";
  }
}

TEST(ReleaseText, WrittenBack) {
  ReleaseNumber number;
  ASSERT_TRUE(ParseReleaseText(" 2 . 059 .0. 100", &number));
  EXPECT_EQ(ReleaseToText(number), "2.59.0.100");
  EXPECT_EQ(ReleaseToText({65535, 0, 7, 10}), "65535.0.7.10");
}

// The release table as the application's release notes list it: for each
// major number and build, the minor numbers (a-b is a range) and the start
// number they give. Every minor of 0 to 99 and every build below is compared
// with the lookup, so a slip in either copy shows up.
TEST(ReleaseTable, EveryMinorOfEveryListedBuild) {
  const std::tuple<int, int, const char*> notes[] = {
      {1, 100, "65: 91, 66-67: 94, 68: 97, 69: 99, 70: 105, 71: 110, 72: 118, 73: 119, "
               "74: 121, 75: 122, 76-77: 127, 78-79: 128, 80: 133, 81: 134, 82-83: 136, "
               "84: 141, 85: 143, 86: 145, 87: 146, 88: 147, 89: 148, 90-91: 150, "
               "92-95: 152, 96-98: 153"},
      {1, 200, "65: 91, 67: 94, 69: 99, 71: 110, 73: 119, 75: 122, 77: 127, 79: 128, "
               "81: 134, 83: 139, 85: 143, 87: 147, 89: 150, 91: 150, 93: 152, 95: 152, "
               "97: 153"},
      {1, 300, "83: 139, 85: 143"},
      {2, 0, "7: 202, 8-9: 203"},
      {2, 100, "11-15: 165, 16-17: 177, 18-19: 179, 20-21: 180, 22-23: 181, 24: 187, "
               "25-29: 192, 30-31: 194, 32-35: 199, 36-45: 200, 46-48: 201, 49-58: 202, "
               "60: 202"},
      {2, 200, "11: 165, 13: 165, 15: 165, 17: 179, 19: 179, 21: 180, 23: 181, 24-27: 192, "
               "29: 192, 33: 199, 35: 199, 37: 200, 39: 200, 41: 200, 43: 200, 45: 200, "
               "47: 201, 49: 202, 51: 202, 53: 202, 55: 202, 57: 202"},
      {2, 300, "45: 201, 57: 202"},
      {3, 0, "0-1: 203, 2-9: none"},
      {4, 0, "0-9: 203"},
      {4, 100, "4: 203, 6: 203, 8-9: 203"},
      {5, 0, "0-9: 203"},
      {6, 0, "0-8: 203"},
  };
  std::map<std::tuple<int, int, int>, std::string> listed;
  for (const auto& [major, build, cells] : notes) {
    std::istringstream in(cells);
    std::string cell;
    // Cells after the first keep the space that followed the comma, which std::stoi skips. From "
    // 66-67: 94" come the minors 66 and 67 and the start "94"; the + 2 below passes the colon and
    // one space, so a cell must keep that form.
    while (std::getline(in, cell, ',')) {
      std::size_t colon = cell.find(':');
      std::string minors = cell.substr(0, colon);
      std::string start = cell.substr(colon + 2);
      std::size_t dash = minors.find('-');
      int first = std::stoi(minors.substr(0, dash));
      // Without a dash, the substr above took the whole text for the first minor, and the range is
      // that one number.
      int last = dash == std::string::npos ? first : std::stoi(minors.substr(dash + 1));
      for (int minor = first; minor <= last; ++minor) listed[{major, build, minor}] = start;
    }
  }
  // 9 majors, 8 builds and 100 minors make 7200 texts. Majors 0, 7 and 8 and builds 1, 99, 101 and
  // 400 have no row in the notes, so they check that neighbours of listed releases are refused. A
  // build added to the notes must be added here too, or its row is not compared.
  for (int major = 0; major <= 8; ++major) {
    for (int build : {0, 1, 99, 100, 101, 200, 300, 400}) {
      for (int minor = 0; minor <= 99; ++minor) {
        auto it = listed.find({major, build, minor});
        std::string expected = it == listed.end() ? "unlisted" : it->second;
        std::string text = std::to_string(major) + "." + std::to_string(minor) + ".0." +
                           std::to_string(build);
        EXPECT_EQ(Outcome(text), expected) << text;
        if (it != listed.end()) {
          // The same release with a non-zero release part is never listed.
          std::string other = std::to_string(major) + "." + std::to_string(minor) + ".1." +
                              std::to_string(build);
          EXPECT_EQ(Outcome(other), "unlisted") << other;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tabmend::engine
