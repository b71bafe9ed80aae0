// Little-endian integers in byte buffers, as the .dbf, .dbt, .mdx, PE and
// registry formats store them. The caller has checked the bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tabmend::platform {

inline std::uint16_t Get16(const void* at) {
  const auto* p = static_cast<const unsigned char*>(at);
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline std::uint32_t Get32(const void* at) {
  const auto* p = static_cast<const unsigned char*>(at);
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline void Put16(void* at, std::uint16_t v) {
  auto* p = static_cast<unsigned char*>(at);
  p[0] = static_cast<unsigned char>(v & 0xFF);
  p[1] = static_cast<unsigned char>(v >> 8);
}
inline void Put32(void* at, std::uint32_t v) {
  auto* p = static_cast<unsigned char*>(at);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
}

// The same at an offset of a byte string.
inline std::uint16_t Get16(std::string_view b, std::size_t at) { return Get16(b.data() + at); }
inline std::uint32_t Get32(std::string_view b, std::size_t at) { return Get32(b.data() + at); }
inline void Put16(std::string* b, std::size_t at, std::uint16_t v) { Put16(b->data() + at, v); }
inline void Put32(std::string* b, std::size_t at, std::uint32_t v) { Put32(b->data() + at, v); }

}  // namespace tabmend::platform
