#include "xbase/record_copy.h"

#include "xbase/table/field_convert.h"
#include "xbase/table/field_values.h"

namespace tabmend::xbase {

namespace {

constexpr std::size_t kKeptTextBytes = 64u << 10;

}  // namespace

void RecordCopy::Add(Field* target, Field* source) {
  const FieldDesc& t = target->desc();
  const FieldDesc& s = source->desc();
  Way way = Way::kConvert;
  if (KindOf(s) == ValueKind::kMemo) {
    way = KindOf(t) == ValueKind::kMemo ? Way::kMemo : Way::kMemoText;
  } else if (t.type == s.type && t.length == s.length && t.decimals == s.decimals && target_ != source_) {
    const ValueKind kind = KindOf(s);
    way = kind == ValueKind::kText || kind == ValueKind::kDate ? Way::kBytes : Way::kStored;
  }
  steps_.push_back({way, target, source});
}

int RecordCopy::AppendCurrent() {
  Table& target = *target_;
  Table& source = *source_;
  if (int rc = target.AppendBlank(); rc != r4success) return rc;
  for (const Step& step : steps_) {
    switch (step.way) {
      case Way::kBytes:
        target.AssignBytes(*step.target, source.FieldBytes(*step.source));
        break;
      case Way::kStored: {
        const std::string_view bytes = source.FieldBytes(*step.source);
        if (MovesAsStored(step.source->desc(), bytes)) {
          target.AssignBytes(*step.target, bytes);
        } else {
          AssignField(*step.target, *step.source);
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
        AssignField(*step.target, *step.source);
        break;
    }
  }
  return target.WriteCurrent();
}

}  // namespace tabmend::xbase
