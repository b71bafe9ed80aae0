/*
 * Converts values and seek texts to stored key bytes and orders two such keys. MakeKey() serves
 * records and SeekKey() serves searches; both use the same number and date encoders, so their
 * results can be compared by CompareKeys(). Number keys hold packed decimal digits after an
 * exponent byte and a sign byte, and need their own comparison because plain byte order would
 * misplace zero and negatives. Dates are compared as decoded doubles.
 */
#include "xbase/index/key_encoding.h"

#include <cstring>

#include "xbase/values/julian_date.h"

namespace tabmend::xbase {

namespace {

// Added to the position of the decimal point: 12.5 has two integer digits and gets 0x36, 0.05 has
// exponent -1 and gets 0x33.
constexpr int kExponentBias = 0x34;
constexpr int kMaxDigits = 20;

// Looks only at the digit bytes, 2 to 11, so a key without digits is zero whatever its exponent
// and sign bytes hold.
bool MantissaZero(std::string_view key) {
  for (std::size_t i = 2; i < key.size() && i < 12; ++i) {
    if (key[i] != 0) return false;
  }
  return true;
}

// Both keys must have at least 12 bytes, which CompareKeys() checks before calling.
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
    // Digits start with a nonzero one, so at equal exponents they line up and byte order is
    // numeric order: 1.25 packs as 12 50 and sorts before 1.3 as 13 00. Byte 1 is left out, so
    // keys with different digit counts can be equal.
    r = std::memcmp(a.data() + 2, b.data() + 2, 10);
    r = r < 0 ? -1 : (r > 0 ? 1 : 0);
  }
  // Among negatives the larger magnitude is the smaller number: -5 sorts before -3.
  return sa < 0 ? -r : r;
}

int CompareDate(std::string_view a, std::string_view b) {
  double x = DecodeDateKey(a), y = DecodeDateKey(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

// Packs the digits of `head` then `tail` (the first one not zero) whose
// point lies `exponent` digits after the first: 12.5 is "125" with 2, 0.05
// is "5" with -1.
void PackNumberKey(bool negative, int exponent, std::string_view head, std::string_view tail, int precision,
                   char key[kNumberKeyLength]) {
  std::memset(key, 0, kNumberKeyLength);
  if (precision < 1 || precision > kMaxDigits) precision = kMaxDigits;
  // Zero has one fixed form, without sign or the caller's precision.
  if (head.empty() && tail.empty()) {
    key[0] = static_cast<char>(kExponentBias);
    key[1] = 0x10;
    return;
  }
  // Exponents below -52 or above 203 do not fit the byte and are held at its ends.
  int biased = kExponentBias + exponent;
  if (biased < 0) biased = 0;
  if (biased > 255) biased = 255;
  key[0] = static_cast<char>(biased);
  // The digit count is at most 20, so shifted by two it stays below the sign bit: 20 gives 0x51,
  // or 0xD1 when negative.
  key[1] = static_cast<char>((negative ? 0x80 : 0) | (precision << 2) | 1);
  // Zeros leave their nibble as it is, so trailing ones need no trimming.
  std::size_t i = 0;
  // `i` runs on across both parts, so "12" and "5" fill the nibbles 1, 2, 5 and give the bytes
  // 0x12 0x50.
  for (std::string_view part : {head, tail}) {
    for (std::size_t k = 0; k < part.size() && i < kMaxDigits; ++k, ++i) {
      const int d = part[k] - '0';
      char& byte = key[2 + i / 2];
      byte = static_cast<char>(byte | (i % 2 == 0 ? d << 4 : d));
    }
  }
}

}  // namespace

std::string EncodeNumberKey(const DecimalNumber& value, int precision) {
  std::string key(kNumberKeyLength, '\0');
  // Digits less scale is the place of the point: "125" with scale 1 gives 2, "5" with scale 2
  // gives -1.
  PackNumberKey(value.negative, static_cast<int>(value.digits.size()) - value.scale, value.digits, {}, precision,
                key.data());
  return key;
}

void EncodeNumberKey(const NumberScan& value, int precision, char key[kNumberKeyLength]) {
  if (!value.integer.empty()) {
    PackNumberKey(value.negative, static_cast<int>(value.integer.size()), value.integer, value.fraction, precision,
                  key);
    return;
  }
  // Without integer digits, the zeros after the point become a negative exponent: "05" packs "5"
  // with -1. A fraction that is empty or all zeros is stored as zero.
  const std::size_t zeros = value.fraction.find_first_not_of('0');
  if (zeros == std::string_view::npos) {
    PackNumberKey(false, 0, {}, {}, precision, key);
    return;
  }
  PackNumberKey(value.negative, -static_cast<int>(zeros), value.fraction.substr(zeros), {}, precision, key);
}

DecimalNumber DecodeNumberKey(std::string_view key) {
  DecimalNumber out;
  if (key.size() < kNumberKeyLength || MantissaZero(key)) return out;
  std::string digits;
  for (int i = 0; i < 2 * 10; ++i) {
    unsigned char byte = static_cast<unsigned char>(key[2 + i / 2]);
    int d = i % 2 == 0 ? byte >> 4 : byte & 0x0F;
    // A nibble above 9 is read as 9, so the text stays made of digits.
    digits += static_cast<char>('0' + (d > 9 ? 9 : d));
  }
  // Written out with the point in its place and read back, which drops the
  // zeros around the digits.
  const int exponent = static_cast<unsigned char>(key[0]) - kExponentBias;
  std::string text;
  if ((static_cast<unsigned char>(key[1]) & 0x80) != 0) text.push_back('-');
  // Exponent -1 with digits "5000..." is written ".05000..." and reads back as 0.05.
  if (exponent <= 0) {
    text.push_back('.');
    text.append(static_cast<std::size_t>(-exponent), '0');
    text.append(digits);
  } else if (static_cast<std::size_t>(exponent) >= digits.size()) {
    text.append(digits);
    text.append(static_cast<std::size_t>(exponent) - digits.size(), '0');
  } else {
    text.append(digits);
    // The size difference is the length of a leading minus sign: for "-125..." and exponent 2 the
    // point goes in at 3, giving "-12.5...".
    text.insert(static_cast<std::size_t>(exponent) + text.size() - digits.size(), 1, '.');
  }
  ParseDecimal(text, &out);
  return out;
}

std::string EncodeDateKey(std::int32_t jdn) {
  // Day numbers of zero or less are stored as 0.0, the blank date, which sorts before real dates.
  double d = jdn > 0 ? static_cast<double>(jdn) : 0.0;
  std::uint64_t bits = 0;
  std::memcpy(&bits, &d, sizeof bits);
  std::string key(kDateKeyLength, '\0');
  // Shifting writes the low byte first whatever the byte order of the machine.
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

// A value of the wrong type returns false and leaves `*key` as it was.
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
  // Character keys, and number or date keys too short to decode, compare as unsigned bytes; when
  // one is the start of the other, the shorter sorts first.
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  int r = std::memcmp(a.data(), b.data(), n);
  if (r != 0) return r < 0 ? -1 : 1;
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SeekKey(KeyType type, std::string_view text, int key_length, std::string* key) {
  switch (type) {
    // Cut but not padded, so the caller can compare just the length typed.
    case KeyType::kChar:
      *key = std::string(text.substr(0, static_cast<std::size_t>(key_length)));
      return true;
    case KeyType::kNumber: {
      const NumberScan number = ScanNumber(text);
      if (!IsWholeNumber(text, number)) return false;
      key->resize(kNumberKeyLength);
      // The count of 20 may differ from the one in stored keys, which does no harm since
      // CompareNumber() skips that byte.
      EncodeNumberKey(number, 20, key->data());
      key->resize(static_cast<std::size_t>(key_length), '\0');
      return true;
    }
    case KeyType::kDate: {
      std::string_view t = text;
      while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
      std::int32_t jdn = JulianFromText(t);
      // Zero is the right day only for an empty text, which seeks blank dates; for other text it
      // means no date could be read.
      if (jdn == 0 && !t.empty()) return false;
      *key = EncodeDateKey(jdn);
      key->resize(static_cast<std::size_t>(key_length), '\0');
      return true;
    }
  }
  return false;
}

}  // namespace tabmend::xbase
