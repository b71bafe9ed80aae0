/*
 * Checks how numbers, dates and text become index keys and how those keys compare. Expected bytes
 * pin the stored form, while the ordering tests go through CompareKeys, because keys that differ
 * in bytes can still be equal. SeekKey and MakeKey are tested apart: the first turns typed search
 * text into a key, the second an evaluated value.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "xbase/index/key_encoding.h"

namespace tabmend::xbase {
namespace {

// The parse result is dropped, so this is only for literals known to be numbers.
DecimalNumber Number(std::string_view text) {
  DecimalNumber n;
  ParseDecimal(text, &n);
  return n;
}

std::string Hex(std::string_view s) {
  static const char* d = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (!out.empty()) out += ' ';
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

// The first byte is 0x34 plus the digits before the point, the second is four times the precision
// plus 1, with 0x80 added for a negative. So 12.1235 at precision 20 gives 36 51, then its digits
// two to a byte.
TEST(NumberKey, MatchesKnownBytes) {
  const struct {
    const char* text;
    int precision;
    const char* bytes;  // first 8 of 12; the rest are zero
  } cases[] = {
      {"10", 10, "36 29 10 00 00 00 00 00"},
      {"15", 10, "36 29 15 00 00 00 00 00"},
      {"100000", 20, "3A 51 10 00 00 00 00 00"},
      {"999999999", 20, "3D 51 99 99 99 99 90 00"},
      {"1000000000", 20, "3E 51 10 00 00 00 00 00"},
      {"12.1235", 20, "36 51 12 12 35 00 00 00"},
      {"-10", 10, "36 A9 10 00 00 00 00 00"},
      {"0.05", 10, "33 29 50 00 00 00 00 00"},
      {"0.1", 20, "34 51 10 00 00 00 00 00"},
      {"  -0.00", 10, "34 10 00 00 00 00 00 00"},
  };
  for (const auto& c : cases) {
    std::string key = EncodeNumberKey(Number(c.text), c.precision);
    ASSERT_EQ(key.size(), 12u);
    EXPECT_EQ(Hex(key.substr(0, 8)), c.bytes) << c.text;
    EXPECT_EQ(Hex(key.substr(8)), "00 00 00 00") << c.text;
  }
}

TEST(NumberKey, OrdersLikeTheNumbers) {
  const char* sorted[] = {"-1000", "-12.5", "-12.25", "-0.5", "0", "0.001", "0.1", "0.25",
                          "1",     "9.99",  "10",     "10.5", "99", "100",   "123456789012"};
  std::vector<std::string> keys;
  for (const char* t : sorted) keys.push_back(EncodeNumberKey(Number(t), 20));
  for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
    EXPECT_LT(CompareKeys(KeyType::kNumber, keys[i], keys[i + 1]), 0) << sorted[i];
    EXPECT_GT(CompareKeys(KeyType::kNumber, keys[i + 1], keys[i]), 0) << sorted[i];
  }
  // The digit count in byte 1 takes no part, and every zero is equal.
  EXPECT_EQ(CompareKeys(KeyType::kNumber, EncodeNumberKey(Number("42"), 10),
                        EncodeNumberKey(Number("42"), 20)), 0);
  // A key without digits counts as zero even with 0x20 in its first byte.
  std::string odd_zero(12, '\0');
  odd_zero[0] = 0x20;
  EXPECT_EQ(CompareKeys(KeyType::kNumber, odd_zero, EncodeNumberKey(Number("0"), 4)), 0);
  // Both sides become doubles from the same text, so rounding cannot make them differ.
  for (const char* t : sorted) {
    DecimalNumber back = DecodeNumberKey(EncodeNumberKey(Number(t), 20));
    EXPECT_EQ(DecimalToDouble(back), DecimalToDouble(Number(t))) << t;
  }
}

// The bytes are a double, lowest byte first, so they cannot be compared from left to right: day
// 2460520 has 00 where the earlier 2451545 has 80.
TEST(DateKey, MatchesKnownBytesAndOrders) {
  EXPECT_EQ(Hex(EncodeDateKey(2451545)), "00 00 00 80 2C B4 42 41");
  EXPECT_EQ(Hex(EncodeDateKey(2437240)), "00 00 00 00 3C 98 42 41");
  EXPECT_EQ(Hex(EncodeDateKey(2460520)), "00 00 00 00 B4 C5 42 41");
  EXPECT_EQ(Hex(EncodeDateKey(0)), "00 00 00 00 00 00 00 00");
  EXPECT_LT(CompareKeys(KeyType::kDate, EncodeDateKey(0), EncodeDateKey(2437240)), 0);
  EXPECT_LT(CompareKeys(KeyType::kDate, EncodeDateKey(2437240), EncodeDateKey(2451545)), 0);
}

// Character text stays unpadded, which lets it match as a prefix. Month 13 is refused.
TEST(SeekKey, ConvertsByTagType) {
  std::string key;
  ASSERT_TRUE(SeekKey(KeyType::kChar, "      4711V", 20, &key));
  EXPECT_EQ(key, "      4711V");
  ASSERT_TRUE(SeekKey(KeyType::kNumber, "  15 ", 12, &key));
  EXPECT_EQ(CompareKeys(KeyType::kNumber, key, EncodeNumberKey(Number("15"), 10)), 0);
  ASSERT_TRUE(SeekKey(KeyType::kDate, "20000101", 8, &key));
  EXPECT_EQ(key, EncodeDateKey(2451545));
  EXPECT_FALSE(SeekKey(KeyType::kNumber, "12abc", 12, &key));
  EXPECT_FALSE(SeekKey(KeyType::kDate, "20001301", 8, &key));
}

// Stored keys are padded or cut to the key length, and a value of another type is refused instead
// of converted.
TEST(MakeKey, PadsAndRejectsWrongTypes) {
  std::string key;
  ASSERT_TRUE(MakeKey(Value::Char("AB"), KeyType::kChar, 5, 20, &key));
  EXPECT_EQ(key, "AB   ");
  ASSERT_TRUE(MakeKey(Value::Char("ABCDEFG"), KeyType::kChar, 5, 20, &key));
  EXPECT_EQ(key, "ABCDE");
  EXPECT_FALSE(MakeKey(Value::Number(1.0), KeyType::kChar, 5, 20, &key));
  EXPECT_FALSE(MakeKey(Value::Char("1"), KeyType::kNumber, 12, 20, &key));
}

}  // namespace
}  // namespace tabmend::xbase
