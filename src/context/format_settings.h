// The number and date formatting this module uses, fixed when it is loaded
// and never taken from (or written to) the machine's regional settings. Code
// that turns numbers or dates into text, or back, uses these values and
// locale-free conversions (std::to_chars, std::from_chars), never the C or
// C++ locale.
#pragma once

namespace tabmend::context {

struct FormatSettings {
  const char* short_date_format;
  char date_separator;
  const char* currency_symbol;
  int currency_format;           // 0: symbol directly before the amount
  int negative_currency_format;  // 0: symbol and amount in parentheses
  char thousands_separator;
  char decimal_separator;
  int currency_decimals;
};

inline constexpr FormatSettings kFormatSettings = {
    "MM/dd/yyyy", '/', "$", 0, 0, ',', '.', 2,
};

}  // namespace tabmend::context
