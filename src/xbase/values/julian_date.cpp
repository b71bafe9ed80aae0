/*
 * Converts dates between record text, display text and day numbers. Both readers check digits with
 * ReadDigits and the calendar with ValidDate before they call JulianDay, which checks nothing
 * itself. Both writers take the day number apart in CivilFromJulian and pad the parts with Digits.
 * Day 0 stands for a blank date in both directions.
 */
#include "xbase/values/julian_date.h"

namespace tabmend::xbase {

namespace {

// Accepts digits only, no blanks or signs, and sets *out only on success.
bool ReadDigits(std::string_view text, std::size_t n, int* out) {
  if (text.size() < n) return false;
  int value = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  *out = value;
  return true;
}

// Century years need a multiple of 400: 2000 is a leap year, 1900 is not.
bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool ValidDate(int y, int m, int d) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || m < 1 || m > 12 || d < 1) return false;
  int days = kDays[m - 1] + (m == 2 && IsLeap(y) ? 1 : 0);
  return d <= days;
}

// Appends exactly `width` digits, filled from the right: 5 at width 2 gives 05.
void Digits(std::string* out, int value, int width) {
  std::string s(static_cast<std::size_t>(width), '0');
  for (int i = width - 1; i >= 0; --i) {
    s[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  *out += s;
}

void CivilFromJulian(std::int32_t jdn, int* y, int* m, int* d) {
  // Inverse of JulianDay (Fliegel and Van Flandern).
  long l = jdn + 68569L;
  long n = 4 * l / 146097;
  l = l - (146097 * n + 3) / 4;
  long i = 4000 * (l + 1) / 1461001;
  l = l - 1461 * i / 4 + 31;
  long j = 80 * l / 2447;
  *d = static_cast<int>(l - 2447 * j / 80);
  l = j / 11;
  *m = static_cast<int>(j + 2 - 12 * l);
  *y = static_cast<int>(100 * (n - 49) + i + l);
}

}  // namespace

// Counts years from March, so that the leap day falls at the end of the year; `a` is 1 for January
// and February only. For 2000-01-01, a is 1, y 6799 and m 10, which gives 2451545.
std::int32_t JulianDay(int year, int month, int day) {
  int a = (14 - month) / 12;
  int y = year + 4800 - a;
  int m = month + 12 * a - 3;
  return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

// Characters after the eighth are ignored.
std::int32_t JulianFromText(std::string_view text) {
  int y = 0, m = 0, d = 0;
  if (text.size() < 8 || !ReadDigits(text.substr(0, 4), 4, &y) ||
      !ReadDigits(text.substr(4, 2), 2, &m) || !ReadDigits(text.substr(6, 2), 2, &d) ||
      !ValidDate(y, m, d)) {
    return 0;
  }
  return JulianDay(y, m, d);
}

std::string TextFromJulian(std::int32_t jdn) {
  if (jdn <= 0) return std::string(8, ' ');
  int y = 0, m = 0, d = 0;
  CivilFromJulian(jdn, &y, &m, &d);
  // A year past 9999 does not fit the four columns.
  if (y < 0 || y > 9999) return std::string(8, ' ');
  std::string out;
  Digits(&out, y, 4);
  Digits(&out, m, 2);
  Digits(&out, d, 2);
  return out;
}

std::string DtocFromJulian(std::int32_t jdn) {
  if (jdn <= 0) return "  /  /  ";
  int y = 0, m = 0, d = 0;
  CivilFromJulian(jdn, &y, &m, &d);
  std::string out;
  Digits(&out, m, 2);
  out += '/';
  Digits(&out, d, 2);
  out += '/';
  // The remainder is negative for years before 0; adding 100 brings it back into 0 to 99.
  Digits(&out, ((y % 100) + 100) % 100, 2);
  return out;
}

std::int32_t JulianFromDtoc(std::string_view text) {
  int m = 0, d = 0, y = 0;
  if (text.size() < 8 || !ReadDigits(text.substr(0, 2), 2, &m) || text[2] != '/' ||
      !ReadDigits(text.substr(3, 2), 2, &d) || text[5] != '/') {
    return 0;
  }
  // Trailing blanks are dropped first, so a two-digit year in a ten-column text still counts as
  // two digits: "12/31/99  " is in 1999.
  std::string_view year = text.substr(6);
  while (!year.empty() && year.back() == ' ') year.remove_suffix(1);
  if (year.size() == 4) {
    if (!ReadDigits(year, 4, &y)) return 0;
  } else if (year.size() == 2) {
    if (!ReadDigits(year, 2, &y)) return 0;
    y += 1900;
  } else {
    return 0;
  }
  if (!ValidDate(y, m, d)) return 0;
  return JulianDay(y, m, d);
}

}  // namespace tabmend::xbase
