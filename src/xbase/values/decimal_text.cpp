#include "xbase/values/decimal_text.h"

#include <charconv>
#include <cmath>

namespace tabmend::xbase {

bool DecimalText::IsZero() const {
  for (char c : integer) {
    if (c != '0') return false;
  }
  for (char c : fraction) {
    if (c != '0') return false;
  }
  return true;
}

// Looks only at the first dropped digit: 2.345 to 2 places drops a 5, so 234 becomes 235 and the
// result is 2.35. A shorter fraction is only padded with zeros.
void DecimalText::Round(int decimals) {
  if (decimals < 0) decimals = 0;
  if (static_cast<int>(fraction.size()) <= decimals) {
    fraction.append(static_cast<std::size_t>(decimals) - fraction.size(), '0');
    return;
  }
  bool up = fraction[static_cast<std::size_t>(decimals)] >= '5';
  fraction.resize(static_cast<std::size_t>(decimals));
  if (!up) return;
  // Carry through the fraction, then the integer digits.
  std::string digits = integer + fraction;
  int i = static_cast<int>(digits.size()) - 1;
  for (; i >= 0; --i) {
    if (digits[static_cast<std::size_t>(i)] == '9') {
      digits[static_cast<std::size_t>(i)] = '0';
    } else {
      ++digits[static_cast<std::size_t>(i)];
      break;
    }
  }
  // Every digit was a 9, or there were none left: 9.99 to 1 place goes from 99 to 00 to 100, which
  // splits into 10 and 0.
  if (i < 0) digits.insert(digits.begin(), '1');
  std::size_t int_len = digits.size() - fraction.size();
  integer = digits.substr(0, int_len);
  fraction = digits.substr(int_len);
  std::size_t nz = integer.find_first_not_of('0');
  integer = nz == std::string::npos ? std::string() : integer.substr(nz);
}

double DecimalText::ToDouble() const {
  std::string text = negative ? "-" : "";
  text += integer.empty() ? "0" : integer;
  if (!fraction.empty()) text += "." + fraction;
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

DecimalText ReadDecimalText(std::string_view text, bool* complete) {
  DecimalText out;
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    out.negative = text[i] == '-';
    ++i;
  }
  bool any = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    // Zeros are skipped only until the first other digit, so 007 gives 7 and 100 keeps its zeros.
    if (!(out.integer.empty() && text[i] == '0')) out.integer += text[i];
    any = true;
    ++i;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      out.fraction += text[i];
      any = true;
      ++i;
    }
  }
  // A lone sign or point is no number and falls back to 0; -0.00 loses its sign on the next line.
  if (!any) out = DecimalText();
  if (out.IsZero()) out.negative = false;
  if (complete != nullptr) {
    std::size_t rest = i;
    while (rest < text.size() && text[rest] == ' ') ++rest;
    *complete = any && rest == text.size();
  }
  return out;
}

DecimalText DecimalTextOf(double value) {
  if (!std::isfinite(value)) return DecimalText();
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (result.ec != std::errc()) return DecimalText();
  return ReadDecimalText(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

}  // namespace tabmend::xbase
