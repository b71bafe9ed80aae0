/*
 * Formats by trial: rounds and renders with ever fewer decimals until the text fits the width.
 */
#include "xbase/values/str_format.h"

namespace tabmend::xbase {

namespace {

// `value` is a copy, so each try rounds the original number: 0.46 without decimals is 0, not 1 by
// way of 0.5.
std::string Render(DecimalText value, int dec) {
  value.Round(dec);
  std::string out;
  if (value.negative && !value.IsZero()) out += '-';
  out += value.integer.empty() ? "0" : value.integer;
  if (dec > 0) out += "." + value.fraction;
  return out;
}

}  // namespace

std::string FormatStr(const DecimalText& value, int len, int dec) {
  if (len < 1) len = 1;
  if (len > 255) len = 255;
  if (dec < 0) dec = 0;
  for (int d = dec; d >= 0; --d) {
    std::string text = Render(value, d);
    if (static_cast<int>(text.size()) <= len) {
      return std::string(static_cast<std::size_t>(len) - text.size(), ' ') + text;
    }
  }
  return std::string(static_cast<std::size_t>(len), '*');
}

}  // namespace tabmend::xbase
