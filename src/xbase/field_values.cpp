/*
 * Converts between a field's stored bytes and text or decimal numbers, choosing the conversion by
 * the kind of field. Memo contents go through the table's memo calls, other kinds through the
 * bytes of the record. The assigning functions lay a value out for the field's length and decimals
 * where needed and return the table's result code.
 */
#include "xbase/field_values.h"

#include "xbase/errors.h"

namespace tabmend::xbase {

namespace {

// Strips control characters as well as blanks. The cast keeps bytes from 0x80 up from comparing as
// negative and being stripped too.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

ValueKind KindOf(const FieldDesc& f) {
  switch (f.type) {
    case 'N':
    case 'F': return ValueKind::kNumber;
    case 'D': return ValueKind::kDate;
    case 'L': return ValueKind::kLogical;
    case 'M': return ValueKind::kMemo;
    default: return ValueKind::kText;
  }
}

std::string FieldText(Field& f) {
  if (KindOf(f.desc()) == ValueKind::kMemo) {
    std::string text;
    f.table().ReadMemo(f, &text);
    return text;
  }
  return std::string(f.table().FieldBytes(f));
}

// A date field takes the default branch, so its digits are read as one number, such as 20240131;
// AssignNumber accepts the same form.
DecimalNumber FieldNumber(Field& f) {
  DecimalNumber n;
  switch (KindOf(f.desc())) {
    case ValueKind::kLogical: return n;
    case ValueKind::kMemo: {
      std::string text = FieldText(f);
      ParseDecimal(text, &n);
      return n;
    }
    default: ParseDecimal(f.table().FieldBytes(f), &n); return n;
  }
}

// The first non-blank character decides: "yes" gives T, "No" gives F, "x" gives ?.
char LogicalLetter(std::string_view text) {
  text = Trim(text);
  if (text.empty()) return ' ';
  switch (text.front()) {
    case 'T': case 't': case 'Y': case 'y': return 'T';
    case 'F': case 'f': case 'N': case 'n': return 'F';
    default: return '?';
  }
}

int AssignText(Field& f, std::string_view text) {
  Table& t = f.table();
  const FieldDesc& d = f.desc();
  switch (KindOf(d)) {
    case ValueKind::kNumber: {
      DecimalNumber n;
      // Blank text stays blank in the record instead of turning into a zero.
      if (ParseDecimal(text, &n) == NumberParse::kBlank) return AssignBlank(f);
      return t.AssignBytes(f, FormatDecimal(n, d.length, d.decimals));
    }
    case ValueKind::kLogical: return t.AssignBytes(f, std::string(1, LogicalLetter(text)));
    case ValueKind::kMemo: return t.WriteMemo(f, std::string(text));
    default: return t.AssignBytes(f, text);
  }
}

int AssignNumber(Field& f, const DecimalNumber& n) {
  Table& t = f.table();
  const FieldDesc& d = f.desc();
  switch (KindOf(d)) {
    case ValueKind::kNumber: return t.AssignBytes(f, FormatDecimal(n, d.length, d.decimals));
    case ValueKind::kText: {
      int decimals = n.scale;
      // A leading * means the number did not fit, so decimals are dropped one by one: 3.14159 in a
      // field of 4 ends as 3.14. If even the whole part is too wide, the stars are stored.
      std::string text = FormatDecimal(n, d.length, decimals);
      while (text[0] == '*' && decimals > 0) text = FormatDecimal(n, d.length, --decimals);
      return t.AssignBytes(f, text);
    }
    case ValueKind::kDate: {
      // Only a non-negative whole number of exactly eight digits passes as a date; 1231 or
      // 20240131.5 assigns an empty string.
      std::string digits = n.negative || n.scale != 0 ? std::string() : n.digits;
      return t.AssignBytes(f, digits.size() == 8 ? digits : std::string());
    }
    case ValueKind::kLogical: return t.AssignBytes(f, n.IsZero() ? "F" : "T");
    case ValueKind::kMemo: return t.WriteMemo(f, std::string(Trim(FormatDecimal(n, 400, n.scale))));
  }
  return e4param;
}

int AssignBlank(Field& f) {
  if (KindOf(f.desc()) == ValueKind::kMemo) return f.table().WriteMemo(f, std::string());
  return f.table().AssignBytes(f, std::string_view());
}

}  // namespace tabmend::xbase
