// Case folding touches ASCII letters only.
#include "platform/ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace tabmend::platform {
namespace {

TEST(Ascii, FoldsLettersOnly) {
  // Neighbours of the letter ranges and code page bytes stay as they are.
  const std::string text = "@AZ[`az{09_\xC4\xE4\xFF";
  EXPECT_EQ(AsciiUpper(text), "@AZ[`AZ{09_\xC4\xE4\xFF");
  EXPECT_EQ(AsciiLower(text), "@az[`az{09_\xC4\xE4\xFF");
  EXPECT_EQ(AsciiUpper(""), "");
}

TEST(Ascii, EqualNoCase) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"Claims.DBF", "claims.dbf", true}, {"", "", true},       {"abc", "abcd", false},
      {"\xE4", "\xC4", false},            {"[", "{", false},    {"@", "`", false},
  };
  for (const Case& c : cases) EXPECT_EQ(EqualNoCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

}  // namespace
}  // namespace tabmend::platform
