// How every conversion starts on a table: opened with its index and tag and
// put on its first record, so that an empty table is told from a failure.
#pragma once

#include <string>
#include <string_view>

#include "context/directories.h"
#include "convert/convert_table.h"

namespace tabmend::convert {

// Opens folder (a trailing "\" added where missing) + base and goes to the
// top of `tag`'s order (empty: record order). False when the table, index
// or tag is missing or the engine fails; *any (when given) then tells
// whether the table holds a record.
inline bool OpenAtTop(ConvertTable& table, const std::string& folder, std::string_view base,
                      std::string_view tag, bool* any = nullptr) {
  if (!table.Open(context::AddTrailingBackslash(folder), base, tag)) return false;
  bool error = false;
  const bool on = table.Top(&error);
  if (any != nullptr) *any = on;
  return !error;
}

}  // namespace tabmend::convert
