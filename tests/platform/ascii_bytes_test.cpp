// Case folding touches ASCII letters only, and the little-endian helpers
// read back what they wrote, high bits included.
#include <gtest/gtest.h>

#include <string>

#include "platform/ascii.h"
#include "platform/bytes.h"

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

TEST(Bytes, RoundTripsAtOffsets) {
  std::string b(8, '\0');
  Put16(&b, 1, 0xFE81);
  Put32(&b, 3, 0x80FF017Fu);
  EXPECT_EQ(b, std::string("\x00\x81\xFE\x7F\x01\xFF\x80\x00", 8));
  EXPECT_EQ(Get16(b, 1), 0xFE81);
  EXPECT_EQ(Get32(b, 3), 0x80FF017Fu);
  const unsigned char raw[] = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(Get32(raw), 0xFFFFFFFFu);
  EXPECT_EQ(Get16(raw + 2), 0xFFFF);
}

}  // namespace
}  // namespace tabmend::platform
