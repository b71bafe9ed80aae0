#include "xbase/table/field_convert.h"

#include <array>
#include <string>

#include "xbase/table/field_values.h"

namespace tabmend::xbase {

namespace {

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool AllBlank(std::string_view s) { return TrimBlanks(s).empty(); }

using Convert = int (*)(Field& target, Field& source);

int CopyText(Field& t, Field& s) {
  // Straight from the source record when it cannot be the bytes being
  // overwritten; a memo's text and a copy within one table go the long way.
  if (KindOf(s.desc()) != ValueKind::kMemo && &s.table() != &t.table()) {
    return t.table().AssignBytes(t, s.table().FieldBytes(s));
  }
  return t.table().AssignBytes(t, FieldText(s));
}

int TextToNumber(Field& t, Field& s) {
  DecimalNumber n;
  std::string memo;
  if (ParseDecimal(FieldView(s, &memo), &n) == NumberParse::kBlank) return AssignBlank(t);
  return AssignNumber(t, n);
}

// The source's bytes are viewed in its record while they are assigned to a
// target in that same record: another field, bytes that do not overlap.
int TextToDate(Field& t, Field& s) {
  std::string memo;
  std::string_view v = TrimBlanks(FieldView(s, &memo));
  bool ok = v.size() >= 8;
  for (std::size_t i = 0; ok && i < 8; ++i) ok = v[i] >= '0' && v[i] <= '9';
  return t.table().AssignBytes(t, ok ? v.substr(0, 8) : std::string_view());
}

int TextToLogical(Field& t, Field& s) {
  std::string memo;
  return t.table().AssignBytes(t, std::string(1, LogicalLetter(FieldView(s, &memo))));
}

int TextToMemo(Field& t, Field& s) {
  std::string memo;
  return t.table().WriteMemo(t, std::string(TrimRight(FieldView(s, &memo))));
}

// A number field's text as stored, without blanks around it or between its
// sign and its digits ("-    5.00" is read as -5 and copied as "-5.00").
std::string StoredNumberText(std::string_view bytes) {
  std::string_view v = TrimBlanks(bytes);
  if (v.size() < 2 || (v[0] != '-' && v[0] != '+') || v[1] != ' ') return std::string(v);
  std::string text(1, v[0]);
  text.append(TrimBlanks(v.substr(1)));
  return text;
}

int NumberToText(Field& t, Field& s) {
  const std::string v = StoredNumberText(s.table().FieldBytes(s));
  if (v.empty()) return AssignBlank(t);
  std::size_t width = t.desc().length;
  std::string text = v.size() > width ? std::string(width, '*') : std::string(width - v.size(), ' ') + v;
  return t.table().AssignBytes(t, text);
}

int NumberToNumber(Field& t, Field& s) {
  std::string_view bytes = s.table().FieldBytes(s);
  const NumberScan number = ScanNumber(bytes);
  switch (number.kind) {
    case NumberParse::kBlank: return AssignBlank(t);
    case NumberParse::kNone: {
      const std::string_view v = TrimBlanks(bytes);
      if (!v.empty() && v.front() == '*') return t.table().AssignBytes(t, std::string(t.desc().length, '*'));
      return AssignBlank(t);
    }
    case NumberParse::kNumber: break;
  }
  SmallDecimal small;
  if (SmallOf(number, &small)) return AssignNumber(t, small);
  return AssignNumber(t, DecimalOf(number));
}

int NumberToDate(Field& t, Field& s) {
  if (AllBlank(s.table().FieldBytes(s))) return AssignBlank(t);
  return AssignNumber(t, FieldNumber(s));
}

int NumberToLogical(Field& t, Field& s) {
  if (AllBlank(s.table().FieldBytes(s))) return AssignBlank(t);
  return t.table().AssignBytes(t, FieldNumber(s).IsZero() ? "F" : "T");
}

int NumberToMemo(Field& t, Field& s) { return t.table().WriteMemo(t, StoredNumberText(s.table().FieldBytes(s))); }

int DateToNumber(Field& t, Field& s) {
  if (AllBlank(s.table().FieldBytes(s))) return AssignBlank(t);
  return AssignNumber(t, FieldNumber(s));
}

int ToBlank(Field& t, Field&) { return AssignBlank(t); }

int LogicalToNumber(Field& t, Field& s) {
  char c = LogicalLetter(s.table().FieldBytes(s));
  if (c != 'T' && c != 'F') return AssignBlank(t);
  return AssignNumber(t, DecimalFromLong(c == 'T' ? 1 : 0));
}

int MemoToMemo(Field& t, Field& s) { return t.table().WriteMemo(t, FieldText(s)); }

int CopyTextTrimmedToMemo(Field& t, Field& s) {
  std::string memo;
  return t.table().WriteMemo(t, std::string(TrimBlanks(FieldView(s, &memo))));
}

constexpr std::size_t kKinds = 5;
constexpr std::size_t Index(ValueKind k) { return static_cast<std::size_t>(k); }

// Rows: source kind; columns: target kind (text, number, date, logical, memo).
constexpr std::array<std::array<Convert, kKinds>, kKinds> kConversions{{
    /* C */ {CopyText, TextToNumber, TextToDate, TextToLogical, TextToMemo},
    /* N */ {NumberToText, NumberToNumber, NumberToDate, NumberToLogical, NumberToMemo},
    /* D */ {CopyText, DateToNumber, CopyText, ToBlank, CopyTextTrimmedToMemo},
    /* L */ {CopyText, LogicalToNumber, ToBlank, TextToLogical, CopyTextTrimmedToMemo},
    /* M */ {CopyText, TextToNumber, TextToDate, TextToLogical, MemoToMemo},
}};

// Whether a number field's bytes are exactly what the conversion into a
// field of its own width and decimals stores: blanks, asterisks, or the
// number right-aligned with one integer digit at least, no leading zero, no
// sign on a zero and exactly the field's decimals.
bool NumberAsStored(std::string_view b, std::size_t decimals) {
  std::size_t i = 0;
  while (i < b.size() && b[i] == ' ') ++i;
  if (i == b.size()) return true;
  if (i == 0 && b.find_first_not_of('*') == std::string_view::npos) return true;
  const bool negative = b[i] == '-';
  if (negative) ++i;
  const std::size_t integer = i;
  bool nonzero = false;
  for (; i < b.size() && b[i] >= '0' && b[i] <= '9'; ++i) nonzero = nonzero || b[i] != '0';
  const std::size_t digits = i - integer;
  if (digits == 0 || (digits > 1 && b[integer] == '0')) return false;
  if (decimals > 0) {
    if (i == b.size() || b[i] != '.' || b.size() - i - 1 != decimals) return false;
    for (++i; i < b.size(); ++i) {
      if (b[i] < '0' || b[i] > '9') return false;
      nonzero = nonzero || b[i] != '0';
    }
  }
  return i == b.size() && (nonzero || !negative);
}

// Whether the source's bytes are what converting them into a field of the
// same type, width and decimals stores, so that they can move as they are.
// A memo never does: its text gets a block of the target's own .dbt.
bool MovesAsStored(const FieldDesc& d, std::string_view bytes) {
  switch (KindOf(d)) {
    case ValueKind::kText:
    case ValueKind::kDate: return true;
    case ValueKind::kNumber: return NumberAsStored(bytes, d.decimals);
    case ValueKind::kLogical: return bytes.size() == 1 && (bytes[0] == 'T' || bytes[0] == 'F' || bytes[0] == '?' || bytes[0] == ' ');
    case ValueKind::kMemo: return false;
  }
  return false;
}

}  // namespace

int AssignField(Field& target, Field& source) {
  const FieldDesc& t = target.desc();
  const FieldDesc& s = source.desc();
  // The common case of a structure change: a field that kept its type,
  // width and decimals, whose bytes need neither reading nor formatting.
  if (t.type == s.type && t.length == s.length && t.decimals == s.decimals && &target.table() != &source.table()) {
    const std::string_view bytes = source.table().FieldBytes(source);
    if (MovesAsStored(s, bytes)) return target.table().AssignBytes(target, bytes);
  }
  Convert convert = kConversions[Index(KindOf(source.desc()))][Index(KindOf(target.desc()))];
  return convert(target, source);
}

}  // namespace tabmend::xbase
