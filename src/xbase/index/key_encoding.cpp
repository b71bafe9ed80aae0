#include "xbase/index/key_encoding.h"

#include <cstring>

#include "xbase/values/julian_date.h"

namespace tabmend::xbase {

namespace {

constexpr int kExponentBias = 0x34;
constexpr int kMaxDigits = 20;

bool MantissaZero(std::string_view key) {
  for (std::size_t i = 2; i < key.size() && i < 12; ++i) {
    if (key[i] != 0) return false;
  }
  return true;
}

int CompareNumber(std::string_view a, std::string_view b) {
  // Zero first, whatever its first two bytes say; then sign; then exponent
  // and digits, reversed for negatives.
  int sa = MantissaZero(a) ? 0 : ((static_cast<unsigned char>(a[1]) & 0x80) ? -1 : 1);
  int sb = MantissaZero(b) ? 0 : ((static_cast<unsigned char>(b[1]) & 0x80) ? -1 : 1);
  if (sa != sb) return sa < sb ? -1 : 1;
  if (sa == 0) return 0;
  int r = 0;
  unsigned char ea = static_cast<unsigned char>(a[0]), eb = static_cast<unsigned char>(b[0]);
  if (ea != eb) {
    r = ea < eb ? -1 : 1;
  } else {
    r = std::memcmp(a.data() + 2, b.data() + 2, 10);
    r = r < 0 ? -1 : (r > 0 ? 1 : 0);
  }
  return sa < 0 ? -r : r;
}

int CompareDate(std::string_view a, std::string_view b) {
  double x = DecodeDateKey(a), y = DecodeDateKey(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace

std::string EncodeNumberKey(const DecimalText& value, int precision) {
  std::string key(kNumberKeyLength, '\0');
  if (precision < 1 || precision > kMaxDigits) precision = kMaxDigits;
  std::string digits = value.integer + value.fraction;
  int exponent = static_cast<int>(value.integer.size());
  std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) {
    key[0] = static_cast<char>(kExponentBias);
    key[1] = 0x10;
    return key;
  }
  if (value.integer.empty()) exponent = -static_cast<int>(first);
  digits = digits.substr(first);
  std::size_t last = digits.find_last_not_of('0');
  digits.resize(last + 1);
  if (digits.size() > kMaxDigits) digits.resize(kMaxDigits);
  int biased = kExponentBias + exponent;
  if (biased < 0) biased = 0;
  if (biased > 255) biased = 255;
  key[0] = static_cast<char>(biased);
  key[1] = static_cast<char>((value.negative ? 0x80 : 0) | (precision << 2) | 1);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    int d = digits[i] - '0';
    char& byte = key[2 + i / 2];
    byte = static_cast<char>(byte | (i % 2 == 0 ? d << 4 : d));
  }
  return key;
}

DecimalText DecodeNumberKey(std::string_view key) {
  DecimalText out;
  if (key.size() < kNumberKeyLength || MantissaZero(key)) return out;
  std::string digits;
  for (int i = 0; i < 2 * 10; ++i) {
    unsigned char byte = static_cast<unsigned char>(key[2 + i / 2]);
    int d = i % 2 == 0 ? byte >> 4 : byte & 0x0F;
    digits += static_cast<char>('0' + (d > 9 ? 9 : d));
  }
  digits.resize(digits.find_last_not_of('0') + 1);
  int exponent = static_cast<unsigned char>(key[0]) - kExponentBias;
  if (exponent <= 0) {
    out.fraction = std::string(static_cast<std::size_t>(-exponent), '0') + digits;
  } else if (static_cast<std::size_t>(exponent) >= digits.size()) {
    out.integer = digits + std::string(static_cast<std::size_t>(exponent) - digits.size(), '0');
  } else {
    out.integer = digits.substr(0, static_cast<std::size_t>(exponent));
    out.fraction = digits.substr(static_cast<std::size_t>(exponent));
  }
  out.negative = (static_cast<unsigned char>(key[1]) & 0x80) != 0;
  return out;
}

std::string EncodeDateKey(std::int32_t jdn) {
  double d = jdn > 0 ? static_cast<double>(jdn) : 0.0;
  std::uint64_t bits = 0;
  std::memcpy(&bits, &d, sizeof bits);
  std::string key(kDateKeyLength, '\0');
  for (int i = 0; i < 8; ++i) key[static_cast<std::size_t>(i)] = static_cast<char>(bits >> (8 * i));
  return key;
}

double DecodeDateKey(std::string_view key) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 8 && i < static_cast<int>(key.size()); ++i) {
    bits |= static_cast<std::uint64_t>(static_cast<unsigned char>(key[static_cast<std::size_t>(i)])) << (8 * i);
  }
  double d = 0;
  std::memcpy(&d, &bits, sizeof d);
  return d != d ? 0.0 : d;  // a NaN from a damaged key sorts as blank
}

bool MakeKey(const Value& value, KeyType type, int key_length, int precision, std::string* key) {
  switch (type) {
    case KeyType::kChar:
      if (value.type != ValueType::kChar) return false;
      *key = value.text;
      key->resize(static_cast<std::size_t>(key_length), ' ');
      return true;
    case KeyType::kNumber:
      if (value.type != ValueType::kNumber) return false;
      *key = EncodeNumberKey(value.number, precision);
      key->resize(static_cast<std::size_t>(key_length), '\0');
      return true;
    case KeyType::kDate:
      if (value.type != ValueType::kDate) return false;
      *key = EncodeDateKey(value.day);
      key->resize(static_cast<std::size_t>(key_length), '\0');
      return true;
  }
  return false;
}

int CompareKeys(KeyType type, std::string_view a, std::string_view b) {
  switch (type) {
    case KeyType::kNumber:
      if (a.size() >= 12 && b.size() >= 12) return CompareNumber(a, b);
      break;
    case KeyType::kDate:
      if (a.size() >= 8 && b.size() >= 8) return CompareDate(a, b);
      break;
    case KeyType::kChar:
      break;
  }
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  int r = std::memcmp(a.data(), b.data(), n);
  if (r != 0) return r < 0 ? -1 : 1;
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SeekKey(KeyType type, std::string_view text, int key_length, std::string* key) {
  switch (type) {
    case KeyType::kChar:
      *key = std::string(text.substr(0, static_cast<std::size_t>(key_length)));
      return true;
    case KeyType::kNumber: {
      bool complete = false;
      DecimalText d = ReadDecimalText(text, &complete);
      if (!complete) return false;
      *key = EncodeNumberKey(d, 20);
      key->resize(static_cast<std::size_t>(key_length), '\0');
      return true;
    }
    case KeyType::kDate: {
      std::string_view t = text;
      while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
      std::int32_t jdn = JulianFromText(t);
      if (jdn == 0 && !t.empty()) return false;
      *key = EncodeDateKey(jdn);
      key->resize(static_cast<std::size_t>(key_length), '\0');
      return true;
    }
  }
  return false;
}

}  // namespace tabmend::xbase
