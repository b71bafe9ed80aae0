// The parsed form of an expression: a tree whose nodes know their result
// type and, for character results, their fixed width.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "xbase/expr/expr_value.h"
#include "xbase/table/field_desc.h"

namespace tabmend::xbase {

struct ExprNode;
struct FunctionDef;

// What an expression is evaluated over: one record of a table.
struct EvalContext {
  const std::vector<FieldDesc>* fields = nullptr;
  std::string_view record;  // deletion flag first
  std::uint32_t recno = 0;
};

enum class ExprOp {
  kAdd, kSub, kMul, kDiv, kPow,
  kEq, kNe, kLt, kGt, kLe, kGe, kContains,
  kAnd, kOr, kNot, kNeg,
};

struct ExprNode {
  enum class Kind { kLiteral, kField, kOp, kCall };
  Kind kind = Kind::kLiteral;
  ValueType type = ValueType::kChar;
  int width = 0;  // character results: fixed width of the result

  Value literal;                    // kLiteral
  std::size_t field = 0;            // kField: index into the fields
  ExprOp op = ExprOp::kAdd;         // kOp
  const FunctionDef* function = nullptr;  // kCall
  std::vector<std::unique_ptr<ExprNode>> args;
};

Value Evaluate(const ExprNode& node, const EvalContext& context);

}  // namespace tabmend::xbase
