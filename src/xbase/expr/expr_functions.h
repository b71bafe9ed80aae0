// The functions an index expression may call, as one table: argument types,
// result type, how wide a character result is, and how to compute it.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "xbase/expr/expr_node.h"

namespace tabmend::xbase {

// The evaluated arguments of one call; no function takes more than three.
struct CallArgs {
  std::array<Value, 3> values;
  std::size_t count = 0;
  std::size_t size() const { return count; }
  const Value& operator[](std::size_t i) const { return values[i]; }
};

struct FunctionDef {
  std::string_view name;
  // One letter per argument: C, N, D, L, or * for any; lower case marks an
  // optional argument.
  std::string_view args;
  // Result type; '1' means the type of argument 1 (from 0), as IIF has.
  char result;
  // Width of a character result from the call's (already typed) arguments.
  int (*width)(const ExprNode& call);
  Value (*eval)(const CallArgs& args, const EvalContext& context);
  // False when the call depends on the record even with constant arguments.
  bool pure = true;
};

// The function called `name` (any case; at least four letters of a longer
// name, as dBASE allows), or null.
const FunctionDef* FindFunction(std::string_view name);

}  // namespace tabmend::xbase
