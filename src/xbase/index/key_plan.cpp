#include "xbase/index/key_plan.h"

#include <cmath>
#include <cstring>

#include "xbase/expr/expr_functions.h"

namespace tabmend::xbase {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A number as ReadDecimalText reads it: integer digits without leading
// zeros, fraction digits as written, in fixed buffers.
struct Digits {
  bool negative = false;
  char integer[256];
  char fraction[256];
  std::size_t int_len = 0;
  std::size_t frac_len = 0;
};

void ReadDigits(std::string_view text, Digits* d) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    d->negative = text[i] == '-';
    ++i;
  }
  bool any = false;
  while (i < text.size() && IsDigit(text[i])) {
    if (!(d->int_len == 0 && text[i] == '0') && d->int_len < sizeof d->integer) d->integer[d->int_len++] = text[i];
    any = true;
    ++i;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) {
      if (d->frac_len < sizeof d->fraction) d->fraction[d->frac_len++] = text[i];
      any = true;
      ++i;
    }
  }
  bool zero = true;
  for (std::size_t k = 0; k < d->int_len && zero; ++k) zero = d->integer[k] == '0';
  for (std::size_t k = 0; k < d->frac_len && zero; ++k) zero = d->fraction[k] == '0';
  if (!any) {
    d->int_len = d->frac_len = 0;
  }
  if (!any || zero) d->negative = false;
}

// `value` rounded to `dec` decimals, half away from zero, as text ("-" only
// when not zero, "0" for an empty integer part); its length.
std::size_t Render(const Digits& v, int dec, char* text) {
  // digits = integer + fraction cut or padded to dec, then the carry.
  char digits[520];
  std::size_t n = 0;
  std::memcpy(digits, v.integer, v.int_len);
  n = v.int_len;
  const auto want = static_cast<std::size_t>(dec);
  bool up = false;
  if (v.frac_len <= want) {
    std::memcpy(digits + n, v.fraction, v.frac_len);
    n += v.frac_len;
    std::memset(digits + n, '0', want - v.frac_len);
    n += want - v.frac_len;
  } else {
    std::memcpy(digits + n, v.fraction, want);
    n += want;
    up = v.fraction[want] >= '5';
  }
  std::size_t start = 1;  // digits live at [1, n + 1) so that a carry can prepend
  std::memmove(digits + 1, digits, n);
  if (up) {
    std::size_t i = n;
    for (; i > 0; --i) {
      if (digits[i] == '9') {
        digits[i] = '0';
      } else {
        ++digits[i];
        break;
      }
    }
    if (i == 0) {
      digits[0] = '1';
      start = 0;
    }
  }
  const std::size_t end = n + 1;
  std::size_t int_begin = start, int_end = end - want;
  while (int_begin < int_end && digits[int_begin] == '0') ++int_begin;
  bool zero = true;
  for (std::size_t k = int_begin; k < end && zero; ++k) zero = digits[k] == '0';
  std::size_t len = 0;
  if (v.negative && !zero) text[len++] = '-';
  if (int_begin == int_end) {
    text[len++] = '0';
  } else {
    std::memcpy(text + len, digits + int_begin, int_end - int_begin);
    len += int_end - int_begin;
  }
  if (dec > 0) {
    text[len++] = '.';
    std::memcpy(text + len, digits + int_end, want);
    len += want;
  }
  return len;
}

int ArgInt(const ExprNode& call, std::size_t i, int fallback) {
  if (i >= call.args.size()) return fallback;
  double d = call.args[i]->literal.number.ToDouble();
  if (!(d > -1e6 && d < 1e6)) return fallback;
  return static_cast<int>(std::lround(d));
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

bool IsNumericField(const ExprNode& node, const std::vector<FieldDesc>& fields) {
  return node.kind == ExprNode::Kind::kField && node.field < fields.size() &&
         (fields[node.field].type == 'N' || fields[node.field].type == 'F');
}

std::string_view FieldBytes(std::uint32_t offset, std::uint32_t length, std::string_view record) {
  if (offset >= record.size()) return {};
  return record.substr(offset, length);
}

}  // namespace

void AppendStrOfNumber(std::string_view bytes, int width, int decimals, std::string* out) {
  if (width < 1) width = 1;
  if (width > 255) width = 255;
  if (decimals < 0) decimals = 0;
  if (decimals > 255) decimals = 255;
  Digits v;
  ReadDigits(bytes, &v);
  char text[1100];
  for (int d = decimals; d >= 0; --d) {
    const std::size_t len = Render(v, d, text);
    if (len <= static_cast<std::size_t>(width)) {
      out->append(static_cast<std::size_t>(width) - len, ' ');
      out->append(text, len);
      return;
    }
  }
  out->append(static_cast<std::size_t>(width), '*');
}

void NumberKeyOfBytes(std::string_view bytes, int precision, char key[12]) {
  std::memset(key, 0, 12);
  if (precision < 1 || precision > 20) precision = 20;
  Digits v;
  ReadDigits(bytes, &v);
  char digits[512];
  std::memcpy(digits, v.integer, v.int_len);
  std::memcpy(digits + v.int_len, v.fraction, v.frac_len);
  std::size_t n = v.int_len + v.frac_len;
  std::size_t first = 0;
  while (first < n && digits[first] == '0') ++first;
  if (first == n) {
    key[0] = 0x34;
    key[1] = 0x10;
    return;
  }
  int exponent = v.int_len == 0 ? -static_cast<int>(first) : static_cast<int>(v.int_len);
  while (n > first && digits[n - 1] == '0') --n;
  std::size_t count = n - first;
  if (count > 20) count = 20;
  int biased = 0x34 + exponent;
  if (biased < 0) biased = 0;
  if (biased > 255) biased = 255;
  key[0] = static_cast<char>(biased);
  key[1] = static_cast<char>((v.negative ? 0x80 : 0) | (precision << 2) | 1);
  for (std::size_t i = 0; i < count; ++i) {
    int d = digits[first + i] - '0';
    char& byte = key[2 + i / 2];
    byte = static_cast<char>(byte | (i % 2 == 0 ? d << 4 : d));
  }
}

bool KeyPlan::AddPieces(const ExprNode& node, const std::vector<FieldDesc>& fields,
                        std::vector<Piece>* pieces) {
  switch (node.kind) {
    case ExprNode::Kind::kField: {
      if (node.field >= fields.size() || fields[node.field].type != 'C') return false;
      const FieldDesc& f = fields[node.field];
      pieces->push_back({Step::kCopy, f.offset, f.length});
      return true;
    }
    case ExprNode::Kind::kOp:
      if (node.op != ExprOp::kAdd || node.type != ValueType::kChar || node.args.size() != 2 ||
          node.args[0]->type != ValueType::kChar || node.args[1]->type != ValueType::kChar) {
        return false;
      }
      return AddPieces(*node.args[0], fields, pieces) && AddPieces(*node.args[1], fields, pieces);
    case ExprNode::Kind::kCall: {
      if (node.function == nullptr) return false;
      if (node.function->name == "UPPER" && node.args.size() == 1 && node.args[0]->kind == ExprNode::Kind::kField) {
        if (!AddPieces(*node.args[0], fields, pieces)) return false;
        pieces->back().step = Step::kUpper;
        return true;
      }
      if (node.function->name != "STR" || node.args.empty() || node.args.size() > 3 ||
          !IsNumericField(*node.args[0], fields)) {
        return false;
      }
      for (std::size_t i = 1; i < node.args.size(); ++i) {
        if (node.args[i]->kind != ExprNode::Kind::kLiteral || node.args[i]->literal.type != ValueType::kNumber) {
          return false;
        }
      }
      const FieldDesc& f = fields[node.args[0]->field];
      Piece p{Step::kStr, f.offset, f.length};
      p.width = Clamp(ArgInt(node, 1, 10), 1, 255);
      p.decimals = Clamp(ArgInt(node, 2, 0), 0, 255);
      pieces->push_back(p);
      return true;
    }
    case ExprNode::Kind::kLiteral: return false;
  }
  return false;
}

std::optional<KeyPlan> KeyPlan::For(const ExprNode& root, const std::vector<FieldDesc>& fields,
                                    int precision) {
  KeyPlan plan;
  plan.precision_ = precision;
  if (root.type == ValueType::kNumber) {
    if (!IsNumericField(root, fields)) return std::nullopt;
    const FieldDesc& f = fields[root.field];
    plan.numeric_ = true;
    plan.pieces_.push_back({Step::kNumberKey, f.offset, f.length});
    return plan;
  }
  if (root.type != ValueType::kChar || !AddPieces(root, fields, &plan.pieces_)) return std::nullopt;
  return plan;
}

void KeyPlan::Build(std::string_view record, std::string* out) const {
  out->clear();
  for (const Piece& p : pieces_) {
    const std::string_view bytes = FieldBytes(p.offset, p.length, record);
    switch (p.step) {
      case Step::kCopy: out->append(bytes); break;
      case Step::kUpper:
        for (char c : bytes) out->push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c);
        break;
      case Step::kStr: AppendStrOfNumber(bytes, p.width, p.decimals, out); break;
      case Step::kNumberKey: {
        char key[12];
        NumberKeyOfBytes(bytes, precision_, key);
        out->assign(key, sizeof key);
        break;
      }
    }
  }
}

}  // namespace tabmend::xbase
