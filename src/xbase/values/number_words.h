// Numbers of fields read straight from the record, eight bytes at a time
// (sixteen with SSE2) instead of a byte at a time: for the full scan, which
// reads every number of every record.
#pragma once

#include <cstddef>

#include "xbase/values/number_text.h"

namespace tabmend::xbase {

// SmallOf(ScanNumber()) of the `width` bytes that end at `end`, read eight
// bytes at a time, for a caller that may read the 16 bytes before `end` (a
// field inside its record, far enough from the record's start). It takes
// the layout fields are written in (blanks, a "-" on the digits, digits with
// at most one point, up to the end; at most 16 bytes) and answers false for
// any other, which ScanNumber then reads. The same value (trailing zeros of
// the fraction may stay in the mantissa); blank is zero.
bool SmallOfWords(const char* end, std::size_t width, SmallDecimal* out);
// QuickDouble of the same bytes, read the same way: SmallToDouble of
// SmallOfWords in one call; false where either answers false.
bool QuickDoubleWords(const char* end, std::size_t width, double* out);
// SmallOfWords as builds without SSE2 read the bytes (in 64-bit words),
// whichever the build: the two must agree.
bool SmallOfPlainWords(const char* end, std::size_t width, SmallDecimal* out);

}  // namespace tabmend::xbase
