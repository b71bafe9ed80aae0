// Reading and assigning the value of one field of a table's current record,
// by the field's type, the way dBASE stores values:
//   C  blank-padded text
//   N, F  the number right-aligned in the width with exactly the field's
//      decimals (rounded half away from zero); all blanks for an empty
//      number; asterisks when the number does not fit
//   D  YYYYMMDD, blanks when empty
//   L  T, F, or "?" / blank when not set
//   M  the memo's block number; the text lives in the .dbt
#pragma once

#include <string>
#include <string_view>

#include "xbase/values/number_text.h"
#include "xbase/table/table.h"

namespace tabmend::xbase {

enum class ValueKind { kText, kNumber, kDate, kLogical, kMemo };
// In the header: every read and assignment asks it, often more than once.
inline ValueKind KindOf(const FieldDesc& f) {
  switch (f.type) {
    case 'N':
    case 'F': return ValueKind::kNumber;
    case 'D': return ValueKind::kDate;
    case 'L': return ValueKind::kLogical;
    case 'M': return ValueKind::kMemo;
    default: return ValueKind::kText;
  }
}

// `s` without the characters of code 32 or less at either end.
std::string_view TrimBlanks(std::string_view s);

// --- Reading -------------------------------------------------------------
// The field's bytes; for a memo field, the memo's text.
std::string FieldText(Field& f);
// The same without a copy of the bytes: a view into the current record
// (valid while the table stays on it), or of a memo's text read into `*memo`.
std::string_view FieldView(Field& f, std::string* memo);
// The number a field holds, read as dBASE's VAL() reads text (ScanNumber):
// leading blanks or NULs, sign, decimals; blank or unreadable is 0. A date reads as the
// number YYYYMMDD, a logical as 0, a memo as the number its text starts with.
DecimalNumber FieldNumber(Field& f);
// The same number as a double and as an integer (truncated toward zero).
double FieldDouble(Field& f);
long long FieldLong(Field& f);

// --- Assigning -----------------------------------------------------------
// Text into any field:
//   C  padded with blanks or cut on the right
//   N, F  read as VAL() reads it and stored as a number; blank text gives
//      the empty number
//   D  padded or cut to 8 (callers give YYYYMMDD)
//   L  T/t/Y/y -> T, F/f/N/n -> F, blank -> blank, anything else -> ?
//   M  the memo text, as given
int AssignText(Field& f, std::string_view text);
// A number into any field:
//   N, F  in the field's width and decimals
//   C  right-aligned, with the number's own decimals, fewer when the width
//      needs it; asterisks when the integer part does not fit
//   D  the number's 8 digits when it is a whole number of 8 digits, else blank
//   L  0 -> F, anything else -> T
//   M  the decimal text as the memo
int AssignNumber(Field& f, const DecimalNumber& n);
int AssignNumber(Field& f, const SmallDecimal& n);
int AssignDouble(Field& f, double value);
int AssignLong(Field& f, long long value);
// Blanks the field (a memo loses its text).
int AssignBlank(Field& f);

// The logical letter a text stands for (T, F, blank, ?).
char LogicalLetter(std::string_view text);

}  // namespace tabmend::xbase
