// A value of a dBASE expression: character, numeric (exact decimal digits),
// date (Julian day, 0 = blank) or logical.
#pragma once

#include <cstdint>
#include <string>

#include "xbase/values/number_text.h"

namespace tabmend::xbase {

enum class ValueType : char {
  kChar = 'C',
  kNumber = 'N',
  kDate = 'D',
  kLogical = 'L',
};

struct Value {
  ValueType type = ValueType::kChar;
  std::string text;      // kChar
  DecimalNumber number;  // kNumber
  std::int32_t day = 0;  // kDate
  bool logical = false;  // kLogical

  static Value Char(std::string s) {
    Value v;
    v.text = std::move(s);
    return v;
  }
  static Value Number(DecimalNumber d) {
    Value v;
    v.type = ValueType::kNumber;
    v.number = std::move(d);
    return v;
  }
  static Value Number(double d) { return Number(DecimalFromDouble(d)); }
  static Value Date(std::int32_t jdn) {
    Value v;
    v.type = ValueType::kDate;
    v.day = jdn;
    return v;
  }
  static Value Logical(bool b) {
    Value v;
    v.type = ValueType::kLogical;
    v.logical = b;
    return v;
  }
};

}  // namespace tabmend::xbase
