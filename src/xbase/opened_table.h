// A table and its index opened through the public calls, closed index first
// on every way out: an index must not outlive the table it follows, and it
// sees the last record before the table goes. Going out of scope also clears
// the engine's error, so that a failure met on the way does not linger into
// the next call.
#pragma once

#include <string>

#include "xbase/index_calls.h"
#include "xbase/table_calls.h"

namespace tabmend::xbase {

class OpenedTable {
 public:
  explicit OpenedTable(Engine* engine) : engine_(engine) {}
  ~OpenedTable();
  OpenedTable(const OpenedTable&) = delete;
  OpenedTable& operator=(const OpenedTable&) = delete;

  // d4open; false when it fails (the engine holds the error).
  bool Open(const std::string& dbf);
  // i4open on the open table; false when it fails.
  bool OpenIndex(const std::string& mdx);
  // i4recreate on the open table, for an index file that does not open;
  // false when it fails.
  bool RecreateIndex(const std::string& mdx);
  // Both, the index only when the table opened.
  bool Open(const std::string& dbf, const std::string& mdx) { return Open(dbf) && OpenIndex(mdx); }

  // Closes the index alone, leaving the table open; true when none was open
  // or i4close answered 0.
  bool CloseIndex();
  // The index, then the table (unlocked and closed); true when every call
  // answered 0. Nothing stays open either way.
  bool Close();

  Engine* engine() const { return engine_; }
  Table* table() const { return table_; }
  Index* index() const { return index_; }

 private:
  Engine* engine_;
  Table* table_ = nullptr;
  Index* index_ = nullptr;
};

}  // namespace tabmend::xbase
