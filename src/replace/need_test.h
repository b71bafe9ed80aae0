// The description of one update's update-needed test: what it looks at in
// which table, and how it decides that the table still has its old
// structure. Each update has one; the kinds differ only in this data.
#pragma once

#include <string_view>

namespace tabmend::replace {

enum class NeedKind {
  kFieldAbsent,    // needed while the field is missing
  kFieldPresent,   // needed while the field is still there
  kWidthBelow,     // needed while the field is missing or narrower than N
  kDecimalsBelow,  // needed while the field is missing or has fewer than N decimals
  kDecimalsZero,   // needed while the field is there with 0 decimals
  kTagAbsent,      // needed while the table's .mdx lacks the tag
};

enum class NeedWhere {
  kFolder,   // the table of the folder being updated
  kDataDir,  // the data directory's table, whatever the folder
};

struct NeedTest {
  NeedKind kind = NeedKind::kFieldAbsent;
  std::string_view table;       // base name of the table, e.g. "bcclaim"
  std::string_view name;        // field name, or tag name for kTagAbsent
  int threshold = 0;            // N of kWidthBelow and kDecimalsBelow
  bool optional_table = false;  // a table missing from the data directory needs nothing
  NeedWhere where = NeedWhere::kFolder;
};

}  // namespace tabmend::replace
