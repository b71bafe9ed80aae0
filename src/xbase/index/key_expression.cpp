/*
 * Parses an expression once and keeps the tree, a copy of the fields its nodes index, and a
 * KeyPlan when the shape allows one. Evaluate() runs the tree for one record.
 */
#include "xbase/index/key_expression.h"

#include <algorithm>

#include "xbase/expr/expr_parser.h"

namespace tabmend::xbase {

std::unique_ptr<KeyExpression> KeyExpression::Compile(std::string_view text,
                                                      const std::vector<FieldDesc>& fields,
                                                      std::string* error) {
  std::string detail;
  auto root = ParseExpression(text, fields, &detail);
  if (root == nullptr) {
    *error = "cannot read the expression '" + std::string(text) + "': " + detail;
    return nullptr;
  }
  auto out = std::unique_ptr<KeyExpression>(new KeyExpression());
  out->text_ = std::string(text);
  out->fields_ = fields;
  if (root->kind == ExprNode::Kind::kField && root->type == ValueType::kNumber) {
    // A numeric field 8 wide carries 8 as its digit count, one 25 wide carries 20.
    out->precision_ = std::min<int>(fields[root->field].length, 20);
  }
  // The plan reads the tree, so it must be made before `root` is moved away.
  out->plan_ = KeyPlan::For(*root, out->fields_, out->precision_);
  out->root_ = std::move(root);
  return out;
}

Value KeyExpression::Evaluate(std::string_view record, std::uint32_t recno) const {
  EvalContext context;
  context.fields = &fields_;
  context.record = record;
  context.recno = recno;
  return xbase::Evaluate(*root_, context);
}

}  // namespace tabmend::xbase
