/*
 * Copies records between tables by a plan made once: Add turns each pair of fields into a step
 * with the cheapest way that fits, and AppendCurrent runs the steps, in the order added, for the
 * source's current record. The fields must all be added before the first record is appended, or
 * that record lacks them.
 */
#include "xbase/record_copy.h"

#include "xbase/table/field_values.h"
#include "xbase/table/short_copy.h"

namespace tabmend::xbase {

namespace {

constexpr std::size_t kKeptTextBytes = 64u << 10;

}  // namespace

void RecordCopy::Add(Field* target, Field* source) {
  const FieldDesc& t = target->desc();
  const FieldDesc& s = source->desc();
  Step step{Way::kConvert, target, source, ConversionFor(t, s), t.offset, s.offset, t.length, s.decimals};
  if (KindOf(s) == ValueKind::kMemo) {
    step.way = KindOf(t) == ValueKind::kMemo ? Way::kMemo : Way::kMemoText;
  } else if (t.type == s.type && t.length == s.length && t.decimals == s.decimals && target_ != source_) {
    // Equal layouts in two different tables can pass as raw bytes; numbers and logicals get ways
    // of their own because AppendCurrent checks their bytes first.
    switch (KindOf(s)) {
      case ValueKind::kNumber: step.way = Way::kNumber; break;
      case ValueKind::kLogical: step.way = Way::kLogical; break;
      default: step.way = Way::kBytes; break;
    }
  }
  // Neighbours on both sides merge into one copy: lengths 10 and 5 at offsets 1 and 11 become 15
  // bytes from 1. Only the last step is looked at, so the order of Add calls decides what merges.
  if (step.way == Way::kBytes && !steps_.empty()) {
    Step& last = steps_.back();
    if (last.way == Way::kBytes && last.target_at + last.length == step.target_at &&
        last.source_at + last.length == step.source_at) {
      last.length += step.length;
      return;
    }
  }
  steps_.push_back(step);
}

int RecordCopy::AppendCurrent() {
  Table& target = *target_;
  Table& source = *source_;
  if (int rc = target.AppendBlank(); rc != r4success) return rc;
  char* const to = target.AppendedBytes();
  const char* const from = source.Record().data();
  for (const Step& step : steps_) {
    switch (step.way) {
      case Way::kBytes:
        CopyPadded(to + step.target_at, step.length, from + step.source_at, step.length);
        break;
      case Way::kNumber:
      case Way::kLogical: {
        const std::string_view bytes(from + step.source_at, step.length);
        // Bytes not in stored form fall back to the field conversion, which is why the step
        // carries convert even for equal layouts.
        if (step.way == Way::kNumber ? NumberAsStored(bytes, step.decimals) : LogicalAsStored(bytes)) {
          CopyPadded(to + step.target_at, step.length, bytes.data(), step.length);
        } else {
          step.convert(*step.target, *step.source);
        }
        break;
      }
      case Way::kMemo:
      case Way::kMemoText: {
        if (int rc = source.ReadMemo(*step.source, &text_); rc != r4success) return rc;
        const int rc = step.way == Way::kMemo ? target.WriteMemo(*step.target, text_)
                                              : AssignText(*step.target, text_);
        // The buffer of a long memo is not kept: a 32-bit process has little room.
        if (text_.capacity() > kKeptTextBytes) std::string().swap(text_);
        if (rc != r4success) return rc;
        break;
      }
      case Way::kConvert:
        step.convert(*step.target, *step.source);
        break;
    }
  }
  // Reached only when every memo step succeeded; an error there returns before this write.
  return target.WriteCurrent();
}

}  // namespace tabmend::xbase
