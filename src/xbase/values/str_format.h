// dBASE's STR(n, len, dec): the number rounded in decimal, half away from
// zero, right-aligned in `len` characters; fewer decimals when only they do
// not fit; `len` asterisks when the integer part does not fit either. A value
// that rounds to zero carries no sign.
#pragma once

#include <string>

#include "xbase/values/decimal_text.h"

namespace tabmend::xbase {

std::string FormatStr(const DecimalText& value, int len, int dec);

}  // namespace tabmend::xbase
