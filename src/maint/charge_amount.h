// The text form of a revenue code charge in the charge file. It follows this
// module's own format settings (host/format_settings.h), whatever the
// machine's regional settings are: "." separates the decimals, there is no
// thousands separator.
#pragma once

#include <string>
#include <string_view>

namespace tabmend::maint {

// The shortest decimal form with at most 15 significant digits: no trailing
// zeros, no decimal point for a whole amount, "-" before a negative amount.
// Magnitudes from 1E15 up and below 0.00001 (after rounding to 15 digits)
// take the exponent form: mantissa, "E", exponent without "+" or leading
// zeros ("1E20", "-1.5E-7"). 0 is "0"; NaN and infinities are "NAN", "INF"
// and "-INF", which read back as not a number.
std::string FormatChargeAmount(double amount);

// Reads `text` as a decimal number: optional blanks around, an optional sign,
// digits with at most one ".", at least one digit, and an optional exponent
// ("E" or "e", an optional sign, digits). Anything else, and a value beyond
// the range of a double, is not a number and gives 0.
double ParseChargeAmount(std::string_view text);

}  // namespace tabmend::maint
