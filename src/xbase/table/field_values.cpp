/*
 * Reads and stores single field values in a table's current record, choosing the way by KindOf.
 * Number reads try the cheapest method first: whole words of the record, then a scan into a
 * SmallDecimal, then a full DecimalNumber, each step taking what the one before declined.
 * Assignments turn the value into the field's stored text and hand it to the table, as bytes in
 * the record or, for a memo, as text for WriteMemo. Doubles and integers pass through
 * AssignNumber, whose SmallDecimal form falls back to the DecimalNumber form.
 */
#include "xbase/table/field_values.h"

#include "xbase/errors.h"
#include "xbase/values/number_words.h"

namespace tabmend::xbase {

// The casts matter where char is signed: a letter stored as 0x84 would compare as -124 and be
// trimmed as a blank.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

namespace {

DecimalNumber ToDecimal(const SmallDecimal& n) {
  DecimalNumber d = DecimalFromLong(static_cast<long long>(n.mantissa));
  // Sign and scale are carried over only for a nonzero value, so a negative zero never reaches the
  // formatting.
  if (!d.IsZero()) {
    d.negative = n.negative;
    d.scale = n.scale;
  }
  return d;
}

// Whether the field's own bytes are read for its number (a memo's are not).
bool BytesHoldNumber(Field& f) {
  // Text and date fields count as well: their bytes are read as a number like those of N and F.
  const ValueKind k = KindOf(f.desc());
  return k != ValueKind::kLogical && k != ValueKind::kMemo;
}

// Where the field ends in the record, for reading its number word-wise;
// null when the 16 bytes before that are not all the record's. The record
// holds every field, so they are wherever the field ends 16 bytes or more
// into it.
const char* WordsEnd(Field& f) {
  const FieldDesc& d = f.desc();
  // A field at offset 11 with length 5 ends at 16, so its words begin at byte 0, the deletion
  // flag; one ending at 15 gives null.
  const std::size_t end = d.offset + d.length;
  return end >= 16 ? f.table().Record().data() + end : nullptr;
}

}  // namespace

std::string FieldText(Field& f) {
  if (KindOf(f.desc()) == ValueKind::kMemo) {
    std::string text;
    f.table().ReadMemo(f, &text);
    return text;
  }
  return std::string(f.table().FieldBytes(f));
}

// `*memo` is touched only for a memo field, and must then outlive the returned view.
std::string_view FieldView(Field& f, std::string* memo) {
  if (KindOf(f.desc()) != ValueKind::kMemo) return f.table().FieldBytes(f);
  f.table().ReadMemo(f, memo);
  return *memo;
}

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

namespace {

// FieldDouble of what the words do not read, apart so that the common case
// pays for none of its frame.
[[gnu::noinline]] double FieldDoubleSlowly(Field& f) {
  // Logical and memo fields leave here first; a memo's record bytes are its block number, not its
  // value.
  if (!BytesHoldNumber(f)) return DecimalToDouble(FieldNumber(f));
  const std::string_view bytes = f.table().FieldBytes(f);
  double v = 0.0;
  if (QuickDouble(bytes, &v)) return v;
  const NumberScan number = ScanNumber(bytes);
  SmallDecimal n;
  // Both steps must succeed. If either declines, the same scan is turned into a DecimalNumber.
  if (SmallOf(number, &n) && SmallToDouble(n, &v)) return v;
  return DecimalToDouble(DecimalOf(number));
}

}  // namespace

double FieldDouble(Field& f) {
  double v = 0.0;
  // The field's length goes along because the 16 bytes before its end can begin in the preceding
  // field.
  if (const char* end = WordsEnd(f); end != nullptr && KindOf(f.desc()) == ValueKind::kNumber &&
                                     QuickDoubleWords(end, f.desc().length, &v)) {
    return v;
  }
  return FieldDoubleSlowly(f);
}

// Unlike FieldDouble, the word-wise read is also tried for text and date fields.
long long FieldLong(Field& f) {
  if (!BytesHoldNumber(f)) return DecimalToLong(FieldNumber(f));
  SmallDecimal n;
  if (const char* end = WordsEnd(f); end != nullptr && SmallOfWords(end, f.desc().length, &n)) return SmallToLong(n);
  const NumberScan number = ScanNumber(f.table().FieldBytes(f));
  if (SmallOf(number, &n)) return SmallToLong(n);
  return DecimalToLong(DecimalOf(number));
}

// Only the first character that is not blank decides: " yes" gives T, "none" gives F, "1" gives ?.
char LogicalLetter(std::string_view text) {
  text = TrimBlanks(text);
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
      const NumberScan number = ScanNumber(text);
      // Blank text has to be caught before formatting, so that the field stays empty instead of
      // showing a zero.
      if (number.kind == NumberParse::kBlank) return AssignBlank(f);
      SmallDecimal small;
      if (SmallOf(number, &small)) return AssignNumber(f, small);
      return t.AssignBytes(f, FormatDecimal(DecimalOf(number), d.length, d.decimals));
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
    case ValueKind::kText: return t.AssignBytes(f, FormatFitting(n, d.length, n.scale));
    case ValueKind::kDate: {
      // Only a whole, non-negative number of exactly 8 digits is kept: 12345678 is stored as it
      // stands, while 1234567 or -12345678 blanks the field.
      std::string digits = n.negative || n.scale != 0 ? std::string() : n.digits;
      return t.AssignBytes(f, digits.size() == 8 ? digits : std::string());
    }
    case ValueKind::kLogical: return t.AssignBytes(f, n.IsZero() ? "F" : "T");
    // Formatted in a width of 400 with the number's own decimals, then stripped of the padding.
    case ValueKind::kMemo: return t.WriteMemo(f, std::string(TrimBlanks(FormatDecimal(n, 400, n.scale))));
  }
  return e4param;
}

int AssignNumber(Field& f, const SmallDecimal& n) {
  const FieldDesc& d = f.desc();
  char buf[256];
  // A field's length is a single byte, at most 255, so `buf` holds any width. Other types, and
  // numbers FormatSmall declines, take the general form below.
  if (KindOf(d) == ValueKind::kNumber && FormatSmall(n, d.length, d.decimals, buf)) {
    return f.table().AssignBytes(f, std::string_view(buf, d.length));
  }
  return AssignNumber(f, ToDecimal(n));
}

int AssignDouble(Field& f, double value) {
  SmallDecimal n;
  if (SmallFromDouble(value, &n)) return AssignNumber(f, n);
  return AssignNumber(f, DecimalFromDouble(value));
}

int AssignLong(Field& f, long long value) {
  // Negating as unsigned keeps the lowest long long defined, as its magnitude has no positive
  // signed counterpart. For -5 the subtraction wraps round to 5.
  const std::uint64_t magnitude = value < 0 ? 0ULL - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  // Up to 18 digits go as a SmallDecimal; larger magnitudes take the general form.
  if (magnitude < 1000000000000000000ULL) {
    SmallDecimal n;
    n.negative = value < 0;
    n.mantissa = magnitude;
    return AssignNumber(f, n);
  }
  return AssignNumber(f, DecimalFromLong(value));
}

int AssignBlank(Field& f) {
  // A memo goes through WriteMemo, since blanking only its record bytes would bypass the memo
  // file.
  if (KindOf(f.desc()) == ValueKind::kMemo) return f.table().WriteMemo(f, std::string());
  return f.table().AssignBytes(f, std::string_view());
}

}  // namespace tabmend::xbase
