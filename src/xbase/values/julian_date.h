// Calendar dates as dBASE keeps them: YYYYMMDD text in a record, the Julian
// Day Number in date keys and date arithmetic. Day 0 stands for a blank date.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tabmend::xbase {

// The Julian Day Number of a Gregorian date (valid ranges are not checked).
std::int32_t JulianDay(int year, int month, int day);
// "YYYYMMDD" to its day number; blanks or anything that is not a real date
// give 0.
std::int32_t JulianFromText(std::string_view yyyymmdd);
// Day number to "YYYYMMDD"; 0 (or less) gives eight blanks.
std::string TextFromJulian(std::int32_t jdn);
// Day number to dBASE's default DTOC form, "MM/DD/YY"; 0 gives "  /  /  ".
std::string DtocFromJulian(std::int32_t jdn);
// Reads "MM/DD/YY" or "MM/DD/YYYY" (two-digit years are 19YY); 0 when the
// text is blank or not a date.
std::int32_t JulianFromDtoc(std::string_view text);

}  // namespace tabmend::xbase
