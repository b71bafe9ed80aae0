#include "replace/common_field_copy.h"


#include "context/directories.h"
#include "xbase/opened_table.h"
#include "xbase/record_copy.h"

namespace tabmend::replace {

namespace {

bool OnRecordOrEnd(int answer) { return answer == xbase::r4success || answer == xbase::r4eof; }

}  // namespace

CopyAnswer CopyCommonFields(xbase::Engine* engine, const std::string& from_in,
                            const std::string& to_in, const std::string& base,
                            std::size_t map_size, CopyWatch* watch) {
  const std::string from = context::AddTrailingBackslash(from_in) + base;
  const std::string to = context::AddTrailingBackslash(to_in) + base;
  // Both closed index first on every way out, the source first.
  xbase::OpenedTable target_files{engine};
  xbase::OpenedTable source_files{engine};

  if (!source_files.Open(from + ".dbf", from + ".mdx")) return CopyAnswer::kFailed;
  xbase::Table* source_table = source_files.table();
  const int source_top = xbase::d4top(source_table);
  if (!OnRecordOrEnd(source_top)) return CopyAnswer::kFailed;
  const bool source_empty = source_top == xbase::r4eof;

  if (!target_files.Open(to + ".dbf", to + ".mdx")) return CopyAnswer::kFailed;
  xbase::Table* target_table = target_files.table();
  if (!OnRecordOrEnd(xbase::d4top(target_table))) return CopyAnswer::kFailed;

  xbase::RecordCopy copy(target_table, source_table);
  std::size_t mapped = 0;
  const int fields = xbase::d4numFields(source_table);
  for (int j = 1; j <= fields; ++j) {
    if (mapped == map_size) return CopyAnswer::kFault;
    xbase::Field* source = xbase::d4fieldJ(source_table, j);
    xbase::Field* target = xbase::d4field(target_table, xbase::f4name(source));
    if (target == nullptr) {
      xbase::code4errorCode(engine, 0);
      continue;
    }
    copy.Add(target, source);
    ++mapped;
  }

  if (!source_empty) {
    // The rebuild at the end builds every tag from the records alone;
    // keeping the tags in step with each append would do that work twice
    // (and dominate the time of a large copy), so the index is closed
    // meanwhile and opened again for the rebuild.
    if (!target_files.CloseIndex()) return CopyAnswer::kFailed;
    const long total = watch != nullptr && watch->progress ? xbase::d4recCount(source_table) : 0;
    long done = 0;
    for (;;) {
      if (total > 0 && ++done % 4096 == 0) watch->progress(done, total);
      // A memo that cannot be read (an I/O error, a block past the end of
      // the file) fails the copy: carried across as an empty text, it would
      // be lost without a word. So does a failure to store a memo's text.
      if (xbase::d4deleted(source_table) == 0 && copy.AppendCurrent() != 0) return CopyAnswer::kFailed;
      const int moved = xbase::d4skip(source_table, 1);
      if (moved == xbase::r4eof) break;
      // An engine error while moving ends the copy rather than repeating a
      // record or looping for ever.
      if (moved != xbase::r4success) return CopyAnswer::kFailed;
    }
  }

  if (target_files.index() == nullptr && !target_files.OpenIndex(to + ".mdx")) {
    return CopyAnswer::kFailed;
  }
  if (xbase::d4reindex(target_table) != 0) return CopyAnswer::kFailed;
  if (watch != nullptr) watch->carried = xbase::d4recCount(target_table);
  // Buffered writes reach the target's files only now; a failure to write
  // them back is a failed copy, not a finished one.
  return target_files.Close() ? CopyAnswer::kCopied : CopyAnswer::kFailed;
}

}  // namespace tabmend::replace
