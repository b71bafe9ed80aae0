// A tag's key or FOR expression, compiled once against the table's fields
// and evaluated on raw record bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/expr/expr_node.h"
#include "xbase/table/field_desc.h"
#include "xbase/index/key_plan.h"

namespace tabmend::xbase {

class KeyExpression {
 public:
  // Null on failure; `*error` then reads like "cannot read the expression
  // 'UPPER(NAME': missing ) at position 11".
  static std::unique_ptr<KeyExpression> Compile(std::string_view text,
                                                const std::vector<FieldDesc>& fields,
                                                std::string* error);

  const std::string& text() const { return text_; }
  ValueType type() const { return root_->type; }
  // Width of a character result, fixed by the expression alone.
  int width() const { return root_->width; }
  // The digit count numeric keys carry in byte 1: the field's width (at
  // most 20) for a key that is one N or F field, 20 otherwise.
  int numeric_precision() const { return precision_; }

  Value Evaluate(std::string_view record, std::uint32_t recno) const;
  // The character value (numeric: the stored key) without building values,
  // for the shapes KeyPlan knows; false for the others.
  bool BuildDirect(std::string_view record, bool numeric, std::string* out) const {
    if (!plan_ || plan_->numeric() != numeric) return false;
    plan_->Build(record, out);
    return true;
  }

 private:
  std::string text_;
  std::vector<FieldDesc> fields_;
  std::unique_ptr<ExprNode> root_;
  int precision_ = 20;
  std::optional<KeyPlan> plan_;
};

}  // namespace tabmend::xbase
