// Trimming as the application's texts need it: every character whose code is
// 32 or less counts as blank, so control characters and NULs go too.
#pragma once

#include <string_view>

namespace tabmend::context {

constexpr std::string_view Trim(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
  return text.substr(begin, end - begin);
}

}  // namespace tabmend::context
