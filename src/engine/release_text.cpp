#include "engine/release_text.h"

#include <charconv>

#include "context/trim.h"

namespace tabmend::engine {

namespace {

// from_chars would take a leading "-" for a signed type and stops at the
// first non-digit; both must fail here, so digits are checked first.
bool ParsePart(std::string_view text, std::uint16_t* out) {
  text = context::Trim(text);
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  unsigned long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value > 65535) return false;
  *out = static_cast<std::uint16_t>(value);
  return true;
}

}  // namespace

std::string ReleaseToText(const ReleaseNumber& number) {
  std::string text;
  for (std::uint16_t part : {number.major, number.minor, number.release, number.build}) {
    char digits[8];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, part);
    (void)ec;  // five digits always fit
    if (!text.empty()) text += '.';
    text.append(digits, end);
  }
  return text;
}

bool ParseReleaseText(std::string_view text, ReleaseNumber* out) {
  text = context::Trim(text);
  std::uint16_t* parts[4] = {&out->major, &out->minor, &out->release, &out->build};
  for (int i = 0; i < 3; ++i) {
    std::size_t dot = text.find('.');
    if (dot == std::string_view::npos) return false;
    if (!ParsePart(text.substr(0, dot), parts[i])) return false;
    text.remove_prefix(dot + 1);
  }
  // The rest is the build; a fourth "." makes it no number.
  return ParsePart(text, parts[3]);
}

}  // namespace tabmend::engine
