/*
 * Defines the functions an expression can call, as a table that ties each name to its argument
 * pattern, result type, width rule and evaluator. FindFunction searches the table by name. The
 * width rules work from the call node alone, without a record, while the evaluators compute the
 * value from arguments and record. For constant arguments both clamp in the same way, so a change
 * to one side needs the same change on the other.
 */
#include "xbase/expr/expr_functions.h"

#include <algorithm>
#include <cmath>

#include "platform/ascii.h"
#include "xbase/values/julian_date.h"

namespace tabmend::xbase {

namespace {

// The integer value of a constant argument, or `fallback` when the argument
// is absent or computed from the record.
int ConstInt(const ExprNode& call, std::size_t i, int fallback) {
  if (i >= call.args.size() || call.args[i]->kind != ExprNode::Kind::kLiteral) return fallback;
  double d = DecimalToDouble(call.args[i]->literal.number);
  // Written as a negation so that NaN also takes the fallback; the range keeps the rounded value
  // within an int.
  if (!(d > -1e6 && d < 1e6)) return fallback;
  return static_cast<int>(std::lround(d));
}

int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

int ArgInt(const CallArgs& args, std::size_t i, int fallback) {
  // This is how optional arguments get their defaults, such as 10 and 0 for STR.
  if (i >= args.size()) return fallback;
  double d = DecimalToDouble(args[i].number);
  if (!(d > -1e6 && d < 1e6)) return fallback;
  return static_cast<int>(std::lround(d));
}

std::string RTrim(std::string s) {
  std::size_t end = s.find_last_not_of(' ');
  s.resize(end == std::string::npos ? 0 : end + 1);
  return s;
}

std::string LTrim(const std::string& s) {
  std::size_t start = s.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : s.substr(start);
}

int SameWidth(const ExprNode& call) { return call.args[0]->width; }
int NoWidth(const ExprNode&) { return 0; }
int Width8(const ExprNode&) { return 8; }
// Serves RIGHT as well. A count computed from the record is not known here, so the argument's full
// width is reserved.
int LeftWidth(const ExprNode& call) {
  return Clamp(ConstInt(call, 1, call.args[0]->width), 0, call.args[0]->width);
}
int SubstrWidth(const ExprNode& call) {
  int len = call.args[0]->width;
  // For a width of 10, start 4 and length 20, 7 characters remain, so the width is 7. A start of
  // 11 or more leaves 0.
  int start = Clamp(ConstInt(call, 1, 1), 1, len + 1);
  return Clamp(ConstInt(call, 2, len - start + 1), 0, len - start + 1);
}
int StrWidth(const ExprNode& call) { return Clamp(ConstInt(call, 1, 10), 1, 255); }
// The wider branch counts, so that either result fits.
int IifWidth(const ExprNode& call) { return std::max(call.args[1]->width, call.args[2]->width); }

Value FnStr(const CallArgs& a, const EvalContext&) {
  return Value::Char(FormatFitting(a[0].number, Clamp(ArgInt(a, 1, 10), 1, 255),
                                   Clamp(ArgInt(a, 2, 0), 0, 255)));
}
Value FnDtos(const CallArgs& a, const EvalContext&) {
  return Value::Char(TextFromJulian(a[0].day));
}
Value FnDtoc(const CallArgs& a, const EvalContext&) {
  return Value::Char(DtocFromJulian(a[0].day));
}
Value FnCtod(const CallArgs& a, const EvalContext&) {
  return Value::Date(JulianFromDtoc(a[0].text));
}
Value FnUpper(const CallArgs& a, const EvalContext&) { return Value::Char(platform::AsciiUpper(a[0].text)); }
Value FnLower(const CallArgs& a, const EvalContext&) { return Value::Char(platform::AsciiLower(a[0].text)); }
Value FnTrim(const CallArgs& a, const EvalContext&) { return Value::Char(RTrim(a[0].text)); }
Value FnLTrim(const CallArgs& a, const EvalContext&) { return Value::Char(LTrim(a[0].text)); }
Value FnAllTrim(const CallArgs& a, const EvalContext&) {
  return Value::Char(LTrim(RTrim(a[0].text)));
}
Value FnLeft(const CallArgs& a, const EvalContext&) {
  int n = Clamp(ArgInt(a, 1, 0), 0, static_cast<int>(a[0].text.size()));
  return Value::Char(a[0].text.substr(0, static_cast<std::size_t>(n)));
}
Value FnRight(const CallArgs& a, const EvalContext&) {
  int size = static_cast<int>(a[0].text.size());
  int n = Clamp(ArgInt(a, 1, 0), 0, size);
  return Value::Char(a[0].text.substr(static_cast<std::size_t>(size - n)));
}
Value FnSubstr(const CallArgs& a, const EvalContext&) {
  int size = static_cast<int>(a[0].text.size());
  // The start counts from 1 and may reach size + 1, where substr still gives an empty text;
  // further on it would throw. For "ABCDEF", start 5 and count 9 give "EF", and start 8 becomes 7
  // with nothing left.
  int start = Clamp(ArgInt(a, 1, 1), 1, size + 1);
  int n = Clamp(ArgInt(a, 2, size - start + 1), 0, size - start + 1);
  return Value::Char(a[0].text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(n)));
}
Value FnVal(const CallArgs& a, const EvalContext&) {
  DecimalNumber n;
  ParseDecimal(a[0].text, &n);
  return Value::Number(std::move(n));
}
Value FnIif(const CallArgs& a, const EvalContext&) { return a[0].logical ? a[1] : a[2]; }
Value FnDeleted(const CallArgs&, const EvalContext& c) {
  // The first byte of a dBASE record is its deletion mark, "*" when deleted.
  return Value::Logical(!c.record.empty() && c.record[0] == '*');
}
Value FnRecno(const CallArgs&, const EvalContext& c) {
  return Value::Number(static_cast<double>(c.recno));
}

// Year, month or day of a date; 0 for a blank date.
template <int kPart>
Value FnDatePart(const CallArgs& a, const EvalContext&) {
  std::string text = TextFromJulian(a[0].day);
  if (text[0] == ' ') return Value::Number(0.0);
  // Offsets into year, month and day digits: "19991231" yields 1999, 12 and 31.
  static constexpr int kStart[3] = {0, 4, 6};
  static constexpr int kLen[3] = {4, 2, 2};
  DecimalNumber n;
  ParseDecimal(std::string_view(text).substr(kStart[kPart], kLen[kPart]), &n);
  return Value::Number(std::move(n));
}

// A lower-case "n" marks the positions for which the evaluators carry a default. DELETED and RECNO
// alone end in false; they read the record context instead of arguments. Order matters for
// shortened names, where the first match wins.
constexpr FunctionDef kFunctions[] = {
    {"STR", "Nnn", 'C', StrWidth, FnStr},
    {"DTOS", "D", 'C', Width8, FnDtos},
    {"DTOC", "D", 'C', Width8, FnDtoc},
    {"CTOD", "C", 'D', NoWidth, FnCtod},
    {"UPPER", "C", 'C', SameWidth, FnUpper},
    {"LOWER", "C", 'C', SameWidth, FnLower},
    {"LEFT", "CN", 'C', LeftWidth, FnLeft},
    {"RIGHT", "CN", 'C', LeftWidth, FnRight},
    {"SUBSTR", "CNn", 'C', SubstrWidth, FnSubstr},
    // The TRIM family keeps its argument's width: keys are padded anyway.
    {"TRIM", "C", 'C', SameWidth, FnTrim},
    {"RTRIM", "C", 'C', SameWidth, FnTrim},
    {"LTRIM", "C", 'C', SameWidth, FnLTrim},
    {"ALLTRIM", "C", 'C', SameWidth, FnAllTrim},
    {"VAL", "C", 'N', NoWidth, FnVal},
    {"IIF", "L**", '1', IifWidth, FnIif},
    {"DELETED", "", 'L', NoWidth, FnDeleted, false},
    {"RECNO", "", 'N', NoWidth, FnRecno, false},
    {"YEAR", "D", 'N', NoWidth, FnDatePart<0>},
    {"MONTH", "D", 'N', NoWidth, FnDatePart<1>},
    {"DAY", "D", 'N', NoWidth, FnDatePart<2>},
};

}  // namespace

const FunctionDef* FindFunction(std::string_view name) {
  std::string upper = platform::AsciiUpper(std::string(name));
  // Exact names go first, so a full name is never taken for the short form of another.
  for (const FunctionDef& f : kFunctions) {
    if (f.name == upper) return &f;
  }
  // Short forms need at least four letters: "SUBS" finds SUBSTR, "SUB" finds nothing, and "DAY"
  // has already matched in full above.
  if (upper.size() < 4) return nullptr;
  for (const FunctionDef& f : kFunctions) {
    // Only a longer table name can match here, so extra letters, as in "SUBSTRING", find nothing.
    if (f.name.size() > upper.size() && f.name.substr(0, upper.size()) == upper) return &f;
  }
  return nullptr;
}

}  // namespace tabmend::xbase
