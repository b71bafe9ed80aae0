#include "replace/common_field_copy.h"

#include <vector>

#include "context/directories.h"
#include "xbase/index_calls.h"
#include "xbase/table_calls.h"

namespace tabmend::replace {

namespace {

struct MapEntry {
  xbase::Field* source;
  xbase::Field* target;
  bool memo;
};

// Both tables and their indexes, closed index first on every way out.
struct Tables {
  xbase::Engine* engine;
  xbase::Table* source = nullptr;
  xbase::Index* source_index = nullptr;
  xbase::Table* target = nullptr;
  xbase::Index* target_index = nullptr;

  ~Tables() {
    if (source_index != nullptr) xbase::i4close(source_index);
    if (source != nullptr) {
      xbase::d4unlock(source);
      xbase::d4close(source);
    }
    if (target_index != nullptr) xbase::i4close(target_index);
    if (target != nullptr) {
      xbase::d4unlock(target);
      xbase::d4close(target);
    }
    xbase::code4errorCode(engine, 0);
  }
};

bool OnRecordOrEnd(int answer) { return answer == xbase::r4success || answer == xbase::r4eof; }

}  // namespace

CopyAnswer CopyCommonFields(xbase::Engine* engine, const std::string& from_in,
                            const std::string& to_in, const std::string& base,
                            std::size_t map_size) {
  const std::string from = context::AddTrailingBackslash(from_in) + base;
  const std::string to = context::AddTrailingBackslash(to_in) + base;
  Tables t{engine};

  t.source = xbase::d4open(engine, from + ".dbf");
  if (t.source == nullptr) return CopyAnswer::kFailed;
  t.source_index = xbase::i4open(t.source, from + ".mdx");
  if (t.source_index == nullptr) return CopyAnswer::kFailed;
  const int source_top = xbase::d4top(t.source);
  if (!OnRecordOrEnd(source_top)) return CopyAnswer::kFailed;
  const bool source_empty = source_top == xbase::r4eof;

  t.target = xbase::d4open(engine, to + ".dbf");
  if (t.target == nullptr) return CopyAnswer::kFailed;
  t.target_index = xbase::i4open(t.target, to + ".mdx");
  if (t.target_index == nullptr) return CopyAnswer::kFailed;
  if (!OnRecordOrEnd(xbase::d4top(t.target))) return CopyAnswer::kFailed;

  std::vector<MapEntry> map;
  const int fields = xbase::d4numFields(t.source);
  for (int j = 1; j <= fields; ++j) {
    if (map.size() == map_size) return CopyAnswer::kFault;
    xbase::Field* source = xbase::d4fieldJ(t.source, j);
    xbase::Field* target = xbase::d4field(t.target, xbase::f4name(source));
    if (target == nullptr) {
      xbase::code4errorCode(engine, 0);
      continue;
    }
    map.push_back({source, target, xbase::f4type(source) == 'M'});
  }

  if (!source_empty) {
    // The rebuild at the end builds every tag from the records alone;
    // keeping the tags in step with each append would do that work twice
    // (and dominate the time of a large copy), so the index is closed
    // meanwhile and opened again for the rebuild.
    const int closed = xbase::i4close(t.target_index);
    t.target_index = nullptr;
    if (closed != 0) return CopyAnswer::kFailed;
    for (;;) {
      if (xbase::d4deleted(t.source) == 0) {
        if (xbase::d4appendBlank(t.target) != 0) return CopyAnswer::kFailed;
        for (const MapEntry& e : map) {
          // Assignment answers are not checked: a value that does not fit
          // is the engine's business, as the target's width decides.
          if (e.memo) {
            // A memo that cannot be read (an I/O error, a block past the end
            // of the file) reads as an empty text with the engine's error
            // set; carried across, the text would be lost without a word.
            xbase::code4errorCode(engine, 0);
            const std::string& text = xbase::f4memoStr(e.source);
            if (xbase::code4errorCode(engine, 0) != 0) return CopyAnswer::kFailed;
            // The text goes to the memo file at once; a failure there would
            // lose it.
            if (xbase::f4memoAssign(e.target, text) != 0) return CopyAnswer::kFailed;
          } else {
            xbase::f4assignField(e.target, e.source);
          }
        }
        if (xbase::d4writeLow(t.target, xbase::d4recNoLow(t.target), 0, 1) != 0) {
          return CopyAnswer::kFailed;
        }
      }
      const int moved = xbase::d4skip(t.source, 1);
      if (moved == xbase::r4eof) break;
      // An engine error while moving ends the copy rather than repeating a
      // record or looping for ever.
      if (moved != xbase::r4success) return CopyAnswer::kFailed;
    }
  }

  if (t.target_index == nullptr) {
    t.target_index = xbase::i4open(t.target, to + ".mdx");
    if (t.target_index == nullptr) return CopyAnswer::kFailed;
  }
  if (xbase::d4reindex(t.target) != 0) return CopyAnswer::kFailed;
  // Buffered writes reach the target's files only now; a failure to write
  // them back is a failed copy, not a finished one.
  const bool index_closed = xbase::i4close(t.target_index) == 0;
  t.target_index = nullptr;
  const bool unlocked = xbase::d4unlock(t.target) == 0;
  const bool closed = xbase::d4close(t.target) == 0;
  t.target = nullptr;
  return index_closed && unlocked && closed ? CopyAnswer::kCopied : CopyAnswer::kFailed;
}

}  // namespace tabmend::replace
