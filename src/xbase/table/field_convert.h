// Field-to-field assignment: the source field's value (in its table's
// current record) converted into the target field's type and width. This
// is what carries records across when a table's structure changes, so every
// pair of types has a defined result:
//
//   source \ target  C              N, F            D              L            M
//   C                pad / cut      parse (1)       date text (2)  letter (3)   text (4)
//   N, F             as stored (5)  re-format (6)   whole 8 digits (7)  0->F else T  as stored, trimmed
//   D                YYYYMMDD       number YYYYMMDD copy           blank        YYYYMMDD
//   L                the letter     T->1 F->0       blank          copy         the letter
//   M                text, cut      parse (1)       date text (2)  letter (3)   text
//
//   (1) read as VAL() does; blank text gives the empty number; a number
//       that does not fit the target is stored as asterisks.
//   (2) the first 8 characters when they are all digits, else blank.
//   (3) T/t/Y/y -> T, F/f/N/n -> F, blank -> blank, else ?.
//   (4) the text without trailing blanks; all blanks give no memo.
//   (5) the source's digits and decimals, right-aligned in the target's
//       width; asterisks when they do not fit. Blanks between the sign and
//       the digits are dropped, as the number is read without them.
//   (6) rounded half away from zero to the target's decimals; asterisks
//       when it does not fit; blank stays blank, asterisks stay asterisks.
//   (7) a blank number gives a blank date.
// An empty source value always gives the target's blank value.
#pragma once

#include "xbase/table/table.h"

namespace tabmend::xbase {

// r4success or the error of the write (memo file, no current record).
int AssignField(Field& target, Field& source);

// The conversion of the table above from fields like `source` into fields
// like `target`, for a caller that converts many values of one pair of
// fields: AssignField less its check for bytes that can move as they are.
using Conversion = int (*)(Field& target, Field& source);
Conversion ConversionFor(const FieldDesc& target, const FieldDesc& source);

// Whether `bytes`, a value of a field described by `d`, are what AssignField
// stores when it converts them into a field of the same type, width and
// decimals, so that they can move as they are. A memo never does: its text
// gets a block of the target's own .dbt.
bool MovesAsStored(const FieldDesc& d, std::string_view bytes);
// The same for a number field of `decimals` decimals: blanks, asterisks, or
// the number right-aligned with one integer digit at least, no leading
// zero, no sign on a zero and exactly the field's decimals.
bool NumberAsStored(std::string_view bytes, std::size_t decimals);
// The same for a logical field: T, F, ? or blank.
bool LogicalAsStored(std::string_view bytes);

}  // namespace tabmend::xbase
