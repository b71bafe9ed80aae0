/*
 * Computes the value of a parsed expression for one record by walking its tree. Evaluate copies
 * literals, decodes fields from the raw record bytes and recurses for operands and arguments,
 * directly or through EvalOp. Operators choose their rule by operand type without checking that
 * both sides agree, so the tree must be well typed beforehand.
 */
#include <algorithm>
#include <cmath>

#include "xbase/expr/expr_functions.h"
#include "xbase/expr/expr_node.h"
#include "xbase/values/julian_date.h"

namespace tabmend::xbase {

namespace {

// A field that starts past the record gives empty bytes, and one that runs over its end is cut
// short.
std::string_view FieldBytes(const FieldDesc& f, std::string_view record) {
  if (f.offset >= record.size()) return {};
  return record.substr(f.offset, f.length);
}

Value FieldValue(const FieldDesc& f, std::string_view record) {
  std::string_view bytes = FieldBytes(f, record);
  switch (f.type) {
    case 'N':
    case 'F': {
      DecimalNumber n;
      ParseDecimal(bytes, &n);
      return Value::Number(std::move(n));
    }
    case 'D':
      return Value::Date(JulianFromText(bytes));
    case 'L':
      // A blank or "?" logical field counts as false.
      return Value::Logical(!bytes.empty() && (bytes[0] == 'T' || bytes[0] == 't' ||
                                               bytes[0] == 'Y' || bytes[0] == 'y'));
    // Other types are taken as text with their trailing blanks, so the value keeps the field's
    // full width.
    default:
      return Value::Char(std::string(bytes));
  }
}

// Pads the shorter text with blanks, then compares as unsigned bytes.
int CompareText(const std::string& a, const std::string& b) {
  std::size_t n = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // The unsigned cast puts bytes above 127 after the ASCII ones, even where plain char is
    // signed.
    unsigned char ca = i < a.size() ? static_cast<unsigned char>(a[i]) : ' ';
    unsigned char cb = i < b.size() ? static_cast<unsigned char>(b[i]) : ' ';
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

// dBASE's `=` with SET EXACT OFF: the right operand decides how many
// characters take part.
bool TextEquals(const std::string& a, const std::string& b) {
  // "Smith" = "Smi" is true, but "Smi" = "Smith" is false. When the left side is shorter, padding
  // decides, so "AB" = "AB  " is true. An empty right side equals everything.
  if (b.empty()) return true;
  if (a.size() >= b.size()) return a.compare(0, b.size(), b) == 0;
  return CompareText(a, b) == 0;
}

int Compare(const Value& a, const Value& b) {
  switch (a.type) {
    case ValueType::kChar:
      return CompareText(a.text, b.text);
    case ValueType::kNumber: {
      double x = DecimalToDouble(a.number), y = DecimalToDouble(b.number);
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    case ValueType::kDate:
      return a.day < b.day ? -1 : (a.day > b.day ? 1 : 0);
    case ValueType::kLogical:
      // False sorts before true: 0 - 1 gives -1.
      return static_cast<int>(a.logical) - static_cast<int>(b.logical);
  }
  return 0;
}

double Num(const Value& v) { return DecimalToDouble(v.number); }

Value EvalOp(const ExprNode& node, const EvalContext& context) {
  if (node.op == ExprOp::kAnd || node.op == ExprOp::kOr) {
    // Both sides are evaluated in dBASE too; there are no side effects here.
    bool left = Evaluate(*node.args[0], context).logical;
    bool right = Evaluate(*node.args[1], context).logical;
    return Value::Logical(node.op == ExprOp::kAnd ? (left && right) : (left || right));
  }
  Value a = Evaluate(*node.args[0], context);
  // The unary operators must return before the second argument is read, since they have only one.
  if (node.op == ExprOp::kNot) return Value::Logical(!a.logical);
  if (node.op == ExprOp::kNeg) {
    // Flipping the sign on the decimal itself avoids a trip through double, and the zero test
    // keeps zero from turning negative.
    a.number.negative = !a.number.negative && !a.number.IsZero();
    return a;
  }
  Value b = Evaluate(*node.args[1], context);
  switch (node.op) {
    case ExprOp::kAdd:
      if (a.type == ValueType::kChar) {
        a.text += b.text;
        return a;
      }
      // A date may stand on either side of the plus. Part days round to the nearest whole day,
      // halves away from zero, so adding 1.5 moves two days.
      if (a.type == ValueType::kDate) return Value::Date(a.day + static_cast<std::int32_t>(std::lround(Num(b))));
      if (b.type == ValueType::kDate) return Value::Date(b.day + static_cast<std::int32_t>(std::lround(Num(a))));
      return Value::Number(Num(a) + Num(b));
    case ExprOp::kSub:
      if (a.type == ValueType::kChar) {
        // Text minus moves the left side's trailing blanks to the end: "AB  " - "CD" has keep = 2
        // and gives "ABCD  ", the same length as with plus.
        std::size_t end = a.text.find_last_not_of(' ');
        std::size_t keep = end == std::string::npos ? 0 : end + 1;
        return Value::Char(a.text.substr(0, keep) + b.text + std::string(a.text.size() - keep, ' '));
      }
      // Two dates give a number of days. This must be tested before the next case, which would
      // take the second date for a number.
      if (a.type == ValueType::kDate && b.type == ValueType::kDate) {
        return Value::Number(static_cast<double>(a.day - b.day));
      }
      if (a.type == ValueType::kDate) return Value::Date(a.day - static_cast<std::int32_t>(std::lround(Num(b))));
      return Value::Number(Num(a) - Num(b));
    case ExprOp::kMul:
      return Value::Number(Num(a) * Num(b));
    case ExprOp::kDiv:
      // dBASE reports a numeric overflow; an index key cannot, so it is 0.
      return Value::Number(Num(b) == 0 ? 0.0 : Num(a) / Num(b));
    case ExprOp::kPow:
      return Value::Number(std::pow(Num(a), Num(b)));
    case ExprOp::kEq:
      // Text equality looks only as far as the right side, while the ordering operators compare
      // the full padded texts. "Smith" = "Smi" and "Smith" > "Smi" are therefore both true.
      return Value::Logical(a.type == ValueType::kChar ? TextEquals(a.text, b.text) : Compare(a, b) == 0);
    case ExprOp::kNe:
      return Value::Logical(a.type == ValueType::kChar ? !TextEquals(a.text, b.text) : Compare(a, b) != 0);
    case ExprOp::kLt:
      return Value::Logical(Compare(a, b) < 0);
    case ExprOp::kGt:
      return Value::Logical(Compare(a, b) > 0);
    case ExprOp::kLe:
      return Value::Logical(Compare(a, b) <= 0);
    case ExprOp::kGe:
      return Value::Logical(Compare(a, b) >= 0);
    case ExprOp::kContains:
      // The left text is searched for in the right one; an empty left text is found in any.
      return Value::Logical(b.text.find(a.text) != std::string::npos);
    default:
      return Value();
  }
}

}  // namespace

Value Evaluate(const ExprNode& node, const EvalContext& context) {
  switch (node.kind) {
    case ExprNode::Kind::kLiteral:
      return node.literal;
    case ExprNode::Kind::kField:
      // The node holds an index, not a name, so the context's field list must match the one the
      // expression was parsed for.
      return FieldValue((*context.fields)[node.field], context.record);
    case ExprNode::Kind::kOp:
      return EvalOp(node, context);
    case ExprNode::Kind::kCall: {
      CallArgs args;
      for (const auto& arg : node.args) {
        if (args.count == args.values.size()) break;  // the parser allows no more
        // Arguments are all evaluated before the call, so IIF computes both of its branches.
        args.values[args.count++] = Evaluate(*arg, context);
      }
      return node.function->eval(args, context);
    }
  }
  return Value();
}

}  // namespace tabmend::xbase
