// The key expressions tags use most, worked straight from the record bytes
// into key bytes: character fields, UPPER() of one, STR() of a numeric
// field with constant width and decimals, a "+" chain of these, and a
// numeric key of one N or F field. Each gives exactly the bytes the general
// evaluation (expr_eval.cpp, number_text.cpp, key_encoding.cpp) gives, without
// building values; any other shape has no plan and takes the general way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/expr/expr_node.h"
#include "xbase/table/field_desc.h"

namespace tabmend::xbase {

class KeyPlan {
 public:
  // A plan for `root` (compiled against `fields`), or none. `precision` is
  // the digit count a numeric key carries.
  static std::optional<KeyPlan> For(const ExprNode& root, const std::vector<FieldDesc>& fields,
                                    int precision);

  bool numeric() const { return numeric_; }
  // The character value (numeric plans: the 12-byte key) for `record`,
  // replacing what `out` held.
  void Build(std::string_view record, std::string* out) const;

 private:
  enum class Step : std::uint8_t { kCopy, kUpper, kStr, kNumberKey };
  struct Piece {
    Step step;
    std::uint32_t offset;
    std::uint32_t length;
    int width = 0;     // kStr
    int decimals = 0;  // kStr
  };
  static bool AddPieces(const ExprNode& node, const std::vector<FieldDesc>& fields,
                        std::vector<Piece>* pieces);

  std::vector<Piece> pieces_;
  bool numeric_ = false;
  int precision_ = 20;
};

// STR(value, width, decimals) of a numeric field's bytes, appended to `out`,
// and the numeric key of them: what the general evaluation gives for the
// number ScanNumber reads (FormatFitting, EncodeNumberKey), taken from the
// scanned digits without building a DecimalNumber: copied when there is
// nothing to round, through the small form when it holds them.
void AppendStrOfNumber(std::string_view bytes, int width, int decimals, std::string* out);
void NumberKeyOfBytes(std::string_view bytes, int precision, char key[12]);

}  // namespace tabmend::xbase
