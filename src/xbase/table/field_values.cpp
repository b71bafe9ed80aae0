#include "xbase/table/field_values.h"

#include "xbase/errors.h"

namespace tabmend::xbase {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

namespace {

DecimalNumber ToDecimal(const SmallDecimal& n) {
  DecimalNumber d = DecimalFromLong(static_cast<long long>(n.mantissa));
  if (!d.IsZero()) {
    d.negative = n.negative;
    d.scale = n.scale;
  }
  return d;
}

// The field's bytes in the small form, when its type holds a number there.
bool SmallOf(Field& f, NumberParse* kind, SmallDecimal* n) {
  const ValueKind k = KindOf(f.desc());
  return k != ValueKind::kLogical && k != ValueKind::kMemo && ParseSmall(f.table().FieldBytes(f), kind, n);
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

double FieldDouble(Field& f) {
  NumberParse kind;
  SmallDecimal n;
  double v = 0.0;
  if (SmallOf(f, &kind, &n) && SmallToDouble(n, &v)) return v;
  return DecimalToDouble(FieldNumber(f));
}

long long FieldLong(Field& f) {
  NumberParse kind;
  SmallDecimal n;
  if (SmallOf(f, &kind, &n)) return SmallToLong(n);
  return DecimalToLong(FieldNumber(f));
}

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
      NumberParse kind;
      SmallDecimal small;
      if (ParseSmall(text, &kind, &small)) {
        return kind == NumberParse::kBlank ? AssignBlank(f) : AssignNumber(f, small);
      }
      DecimalNumber n;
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
      std::string text = FormatDecimal(n, d.length, decimals);
      while (text[0] == '*' && decimals > 0) text = FormatDecimal(n, d.length, --decimals);
      return t.AssignBytes(f, text);
    }
    case ValueKind::kDate: {
      std::string digits = n.negative || n.scale != 0 ? std::string() : n.digits;
      return t.AssignBytes(f, digits.size() == 8 ? digits : std::string());
    }
    case ValueKind::kLogical: return t.AssignBytes(f, n.IsZero() ? "F" : "T");
    case ValueKind::kMemo: return t.WriteMemo(f, std::string(TrimBlanks(FormatDecimal(n, 400, n.scale))));
  }
  return e4param;
}

int AssignNumber(Field& f, const SmallDecimal& n) {
  const FieldDesc& d = f.desc();
  char buf[256];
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
  const std::uint64_t magnitude = value < 0 ? 0ULL - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  if (magnitude < 1000000000000000000ULL) {
    SmallDecimal n;
    n.negative = value < 0;
    n.mantissa = magnitude;
    return AssignNumber(f, n);
  }
  return AssignNumber(f, DecimalFromLong(value));
}

int AssignBlank(Field& f) {
  if (KindOf(f.desc()) == ValueKind::kMemo) return f.table().WriteMemo(f, std::string());
  return f.table().AssignBytes(f, std::string_view());
}

}  // namespace tabmend::xbase
