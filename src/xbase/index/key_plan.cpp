/*
 * Translates simple key expressions into a flat list of pieces and runs that list on each record.
 * For() checks the shape once and stores field offsets, lengths and constants, so Build() needs
 * neither the expression tree nor the field list. Pieces are run in the order they were added,
 * which is the order of their bytes in the key. A shape that is not recognized gives no plan at
 * all, never a partial one.
 */
#include "xbase/index/key_plan.h"

#include <cmath>

#include "platform/ascii.h"
#include "xbase/expr/expr_functions.h"
#include "xbase/index/key_encoding.h"

namespace tabmend::xbase {

namespace {

// Reads the literal without checking its kind, so AddPieces() must have verified the argument
// first. The range test keeps lround() within int, and is worded so that a NaN also takes the
// fallback.
int ArgInt(const ExprNode& call, std::size_t i, int fallback) {
  if (i >= call.args.size()) return fallback;
  double d = DecimalToDouble(call.args[i]->literal.number);
  if (!(d > -1e6 && d < 1e6)) return fallback;
  return static_cast<int>(std::lround(d));
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

bool IsNumericField(const ExprNode& node, const std::vector<FieldDesc>& fields) {
  return node.kind == ExprNode::Kind::kField && node.field < fields.size() &&
         (fields[node.field].type == 'N' || fields[node.field].type == 'F');
}

// A record that ends early gives a shortened or empty field; without the test, substr() would
// throw for an offset past the end.
std::string_view FieldBytes(std::uint32_t offset, std::uint32_t length, std::string_view record) {
  if (offset >= record.size()) return {};
  return record.substr(offset, length);
}

}  // namespace

// The width limit of 255 is also the size of `text`, so the formatters cannot be asked for more
// than it holds.
void AppendStrOfNumber(std::string_view bytes, int width, int decimals, std::string* out) {
  if (width < 1) width = 1;
  if (width > 255) width = 255;
  if (decimals < 0) decimals = 0;
  if (decimals > 255) decimals = 255;
  const NumberScan number = ScanNumber(bytes);
  char text[255];
  SmallDecimal small;
  // The cheaper forms are tried first, and the general formatting below runs only when both
  // decline the number.
  if (FormatScanned(number, width, decimals, text) ||
      (SmallOf(number, &small) && FormatSmallFitting(small, width, decimals, text))) {
    out->append(text, static_cast<std::size_t>(width));
    return;
  }
  out->append(FormatFitting(DecimalOf(number), width, decimals));
}

void NumberKeyOfBytes(std::string_view bytes, int precision, char key[12]) {
  EncodeNumberKey(ScanNumber(bytes), precision, key);
}

// Pieces are appended as the tree is walked, so after a false result the list may hold some of
// them and must be dropped, as For() does.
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
      // Left before right keeps the key bytes in the order of the "+" chain, however deep it
      // nests.
      return AddPieces(*node.args[0], fields, pieces) && AddPieces(*node.args[1], fields, pieces);
    case ExprNode::Kind::kCall: {
      if (node.function == nullptr) return false;
      if (node.function->name == "UPPER" && node.args.size() == 1 && node.args[0]->kind == ExprNode::Kind::kField) {
        if (!AddPieces(*node.args[0], fields, pieces)) return false;
        // The argument is a single field, so the call above added exactly one piece and back() is
        // that one.
        pieces->back().step = Step::kUpper;
        return true;
      }
      if (node.function->name != "STR" || node.args.empty() || node.args.size() > 3 ||
          !IsNumericField(*node.args[0], fields)) {
        return false;
      }
      // Width and decimals are fixed in the plan, so they have to be literals; one that varies by
      // record is left to general evaluation.
      for (std::size_t i = 1; i < node.args.size(); ++i) {
        if (node.args[i]->kind != ExprNode::Kind::kLiteral || node.args[i]->literal.type != ValueType::kNumber) {
          return false;
        }
      }
      const FieldDesc& f = fields[node.args[0]->field];
      Piece p{Step::kStr, f.offset, f.length};
      // STR() with the field alone gets width 10 and no decimals; a width of 300 becomes 255.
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
    // A computed number, such as a sum of two fields, has no plan.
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
        for (char c : bytes) out->push_back(platform::AsciiUpper(c));
        break;
      case Step::kStr: AppendStrOfNumber(bytes, p.width, p.decimals, out); break;
      case Step::kNumberKey: {
        char key[12];
        NumberKeyOfBytes(bytes, precision_, key);
        // The length is given because the key can contain zero bytes, which would end a plain C
        // string early.
        out->assign(key, sizeof key);
        break;
      }
    }
  }
}

}  // namespace tabmend::xbase
