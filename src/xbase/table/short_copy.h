// Copies of field-sized byte runs (at most 255 bytes, usually a handful).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tabmend::xbase {

// `n` bytes of `src` and blanks up to `width`. A plain memcpy of a field
// (at most 255 bytes, which the compiler knows) is inlined as rep movs and
// rep stos, whose start-up costs more than a short field; word moves, or
// the library calls the compiler makes of them, do not.
inline void CopyPadded(char* dst, std::size_t width, const char* src, std::size_t n) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) std::memcpy(dst + i, src + i, 8);
  for (; i < n; ++i) dst[i] = src[i];
  const std::uint64_t blanks = 0x2020202020202020ULL;
  for (; i + 8 <= width; i += 8) std::memcpy(dst + i, &blanks, 8);
  for (; i < width; ++i) dst[i] = ' ';
}

}  // namespace tabmend::xbase
