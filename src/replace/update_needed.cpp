#include "replace/update_needed.h"

#include "context/directories.h"
#include "xbase/index_calls.h"
#include "xbase/table_calls.h"

namespace tabmend::replace {

namespace {

// Closes what the test opened, index first, and clears the engine's error,
// also when a fault passes through.
struct OpenedTable {
  xbase::Engine* engine;
  xbase::Table* table = nullptr;
  xbase::Index* index = nullptr;
  ~OpenedTable() {
    if (index != nullptr) xbase::i4close(index);
    if (table != nullptr) xbase::d4close(table);
    xbase::code4errorCode(engine, 0);
  }
};

bool Decide(const NeedTest& test, OpenedTable& opened, const std::string& folder) {
  if (test.kind == NeedKind::kTagAbsent) {
    opened.index = xbase::i4open(opened.table, folder + std::string(test.table) + ".mdx");
    if (opened.index == nullptr) return true;
    return xbase::i4tag(opened.index, std::string(test.name)) == nullptr;
  }
  xbase::Field* field = xbase::d4field(opened.table, std::string(test.name));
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
  if (test.optional_table && !call.os.Exists(dirs.DataDir + table_file)) return false;

  const std::string folder =
      test.where == NeedWhere::kDataDir ? dirs.DataDir : context::AddTrailingBackslash(folder_in);
  OpenedTable opened{call.state.EngineHandle};
  opened.table = xbase::d4open(opened.engine, folder + table_file);
  if (opened.table == nullptr) return true;
  return Decide(test, opened, folder);
}

}  // namespace tabmend::replace
