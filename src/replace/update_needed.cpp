/*
 * Looks at one table and answers whether it still lacks, or still has, what its test describes: a
 * tag, a field, or a field's width or decimals. UpdateNeeded picks the folder and opens the .dbf;
 * Decide then reads the open table, and opens the index only for a tag test.
 */
#include "replace/update_needed.h"

#include "context/directories.h"
#include "xbase/opened_table.h"

namespace tabmend::replace {

namespace {

bool Decide(const NeedTest& test, xbase::OpenedTable& opened, const std::string& folder) {
  if (test.kind == NeedKind::kTagAbsent) {
    // An index that does not open offers no tag, so the tag counts as absent.
    if (!opened.OpenIndex(folder + std::string(test.table) + ".mdx")) return true;
    return xbase::i4tag(opened.index(), std::string(test.name)) == nullptr;
  }
  // A missing field is null here and answers by kind: true for absent, width and decimals below,
  // false for present and decimals zero. With threshold 10, a width of 8 answers true and 10
  // answers false.
  xbase::Field* field = xbase::d4field(opened.table(), std::string(test.name));
  switch (test.kind) {
    case NeedKind::kFieldAbsent: return field == nullptr;
    case NeedKind::kFieldPresent: return field != nullptr;
    case NeedKind::kWidthBelow: return field == nullptr || xbase::f4len(field) < test.threshold;
    case NeedKind::kDecimalsBelow:
      return field == nullptr || xbase::f4decimals(field) < test.threshold;
    case NeedKind::kDecimalsZero: return field != nullptr && xbase::f4decimals(field) == 0;
    case NeedKind::kTagAbsent: break;
  }
  return true;
}

}  // namespace

bool UpdateNeeded(context::Call& call, const NeedTest& test, const std::string& folder_in) {
  const context::DirectorySet& dirs = call.state.dirs;
  const std::string table_file = std::string(test.table) + ".dbf";
  // The optional table is looked for in the data directory, whichever folder is being tested.
  if (test.optional_table && !call.os.Exists(dirs.DataDir + table_file)) return false;

  const std::string folder =
      test.where == NeedWhere::kDataDir ? dirs.DataDir : context::AddTrailingBackslash(folder_in);
  // Closed index first, the engine's error cleared, also when a fault
  // passes through.
  xbase::OpenedTable opened{call.state.EngineHandle};
  if (!opened.Open(folder + table_file)) return true;
  return Decide(test, opened, folder);
}

}  // namespace tabmend::replace
