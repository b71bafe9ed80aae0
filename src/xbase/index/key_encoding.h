// How keys are stored in an .mdx tag and how two stored keys compare.
//   C: the text, blank-padded or cut to the key length; unsigned bytes.
//   N: 12 bytes of decimal floating point: exponent byte (0x34 + integer
//      digits), sign and digit-count byte, then up to 20 digits two to a
//      byte. Compared by sign, exponent and digits, never by the count.
//   D: the Julian day as a little-endian IEEE double (0 for a blank date).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "xbase/values/number_text.h"
#include "xbase/expr/expr_value.h"

namespace tabmend::xbase {

enum class KeyType : char {
  kChar = 'C',
  kNumber = 'N',
  kDate = 'D',
};

inline constexpr int kNumberKeyLength = 12;
inline constexpr int kDateKeyLength = 8;

// `precision` (1 to 20, else 20) is the digit count byte 1 carries; digits
// past the 20th are cut, not rounded.
std::string EncodeNumberKey(const DecimalNumber& value, int precision);
// The same key straight from the digits the reader found in record bytes.
void EncodeNumberKey(const NumberScan& value, int precision, char key[kNumberKeyLength]);
DecimalNumber DecodeNumberKey(std::string_view key);
std::string EncodeDateKey(std::int32_t jdn);
double DecodeDateKey(std::string_view key);

// The stored key for a value of the tag's type; false when the value's type
// does not fit the key type.
bool MakeKey(const Value& value, KeyType type, int key_length, int precision, std::string* key);

// <0, 0, >0 for two keys of `type`, both `key_length` bytes, ascending.
int CompareKeys(KeyType type, std::string_view a, std::string_view b);

// The key a seek text stands for. Character tags compare only the text's
// own length (a prefix); numeric and date tags convert the text (a number;
// a date as YYYYMMDD) and compare whole keys. False when the text does not
// convert.
bool SeekKey(KeyType type, std::string_view text, int key_length, std::string* key);

}  // namespace tabmend::xbase
