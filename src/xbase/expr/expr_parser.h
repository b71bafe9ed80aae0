// Parses a dBASE key or FOR expression against a table's fields and checks
// its types. Operators from the loosest: .OR., .AND., .NOT., comparisons
// (= <> # < > <= >= $), + and -, * and /, ** and ^, unary + and -. Field names
// and functions in any case, `alias->field`, literals "..", '..', [..],
// numbers, .T. .F. .Y. .N. and {mm/dd/yy}.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/expr/expr_node.h"
#include "xbase/table/field_desc.h"

namespace tabmend::xbase {

// Null on failure, with `*error` telling what is wrong and where (a position
// from 1).
std::unique_ptr<ExprNode> ParseExpression(std::string_view text,
                                          const std::vector<FieldDesc>& fields,
                                          std::string* error);

}  // namespace tabmend::xbase
