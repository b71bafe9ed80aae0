// The little-endian helpers read back what they wrote, high bits included.
#include "platform/bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace tabmend::platform {
namespace {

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
