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
  std::string text = FieldText(s);
  if (ParseDecimal(text, &n) == NumberParse::kBlank) return AssignBlank(t);
  return AssignNumber(t, n);
}

int TextToDate(Field& t, Field& s) {
  std::string text = FieldText(s);
  std::string_view v = TrimBlanks(text);
  bool ok = v.size() >= 8;
  for (std::size_t i = 0; ok && i < 8; ++i) ok = v[i] >= '0' && v[i] <= '9';
  return t.table().AssignBytes(t, ok ? v.substr(0, 8) : std::string_view());
}

int TextToLogical(Field& t, Field& s) {
  return t.table().AssignBytes(t, std::string(1, LogicalLetter(FieldText(s))));
}

int TextToMemo(Field& t, Field& s) {
  std::string text = FieldText(s);
  return t.table().WriteMemo(t, std::string(TrimRight(text)));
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

int CopyTextTrimmedToMemo(Field& t, Field& s) { return t.table().WriteMemo(t, std::string(TrimBlanks(FieldText(s)))); }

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

}  // namespace

int AssignField(Field& target, Field& source) {
  Convert convert = kConversions[Index(KindOf(source.desc()))][Index(KindOf(target.desc()))];
  return convert(target, source);
}

}  // namespace tabmend::xbase
