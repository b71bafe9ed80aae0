/*
 * Holds one table and one index handle and resets each to null on closing, so that a second Close,
 * such as the destructor's, does nothing and answers true.
 */
#include "xbase/opened_table.h"

namespace tabmend::xbase {

OpenedTable::~OpenedTable() {
  Close();
  code4errorCode(engine_, 0);
}

bool OpenedTable::Open(const std::string& dbf) {
  table_ = d4open(engine_, dbf);
  return table_ != nullptr;
}

bool OpenedTable::OpenIndex(const std::string& mdx) {
  index_ = i4open(table_, mdx);
  return index_ != nullptr;
}

bool OpenedTable::RecreateIndex(const std::string& mdx) {
  index_ = i4recreate(table_, mdx);
  return index_ != nullptr;
}

bool OpenedTable::CloseIndex() {
  if (index_ == nullptr) return true;
  const bool closed = i4close(index_) == 0;
  index_ = nullptr;
  return closed;
}

bool OpenedTable::Close() {
  bool ok = CloseIndex();
  if (table_ != nullptr) {
    // The call stands before && so that it runs even after an earlier failure.
    ok = d4unlock(table_) == 0 && ok;
    ok = d4close(table_) == 0 && ok;
    table_ = nullptr;
  }
  return ok;
}

}  // namespace tabmend::xbase
