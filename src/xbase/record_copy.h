// The current record of one table carried into a new record of another,
// field by field, with the way each pair of fields goes decided once for the
// pair instead of for every record: a field of the same type, width and
// decimals moves as its bytes (a number or logical once its bytes are seen
// to be what a conversion would store; neighbours in both records as one
// run), a memo's text goes into new blocks of the target's memo file
// through one reused buffer, and every other pair is converted as
// f4assignField does. The result is the record that d4appendBlank,
// f4assignField (f4memoStr and f4memoAssign for a memo source) and
// d4writeLow would give.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xbase/table/field_convert.h"
#include "xbase/table_calls.h"

namespace tabmend::xbase {

class RecordCopy {
 public:
  // Two different open tables.
  RecordCopy(Table* target, Table* source) : target_(target), source_(source) {}

  // Carries `source` (a field of the source) into `target` (of the target).
  void Add(Field* target, Field* source);

  // Appends a record to the target holding the source's current record and
  // writes it. r4success, or the error of the append, of a source memo that
  // cannot be read, of storing a memo source's text, or of the write (the
  // engine holds it). What a conversion answers is not checked: a value that
  // does not fit is the target field's business.
  int AppendCurrent();

 private:
  enum class Way { kBytes, kNumber, kLogical, kMemo, kMemoText, kConvert };
  struct Step {
    Way way;
    Field* target;
    Field* source;
    Conversion convert;  // kConvert, and kNumber and kLogical for bytes not as stored
    // kBytes, kNumber, kLogical: where the bytes lie in each record, and how many.
    std::uint32_t target_at = 0;
    std::uint32_t source_at = 0;
    std::uint32_t length = 0;
    std::uint32_t decimals = 0;
  };

  Table* target_;
  Table* source_;
  std::vector<Step> steps_;
  std::string text_;  // a memo's text on its way, kept for the next
};

}  // namespace tabmend::xbase
