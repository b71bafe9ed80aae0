// A production index opened explicitly for a table, as the replacement code
// needs it: open or create the .mdx, look a tag up, rebuild it, close it
// before its table. Kept here until the engine's own index calls take its
// place; the callers use nothing beyond these operations. (The index
// header is kept out of this one: its error codes clash with those of the
// table calls.)
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "xbase/record_source.h"
#include "xbase/table.h"

namespace tabmend::xbase {
class MdxIndex;
}

namespace tabmend::replace {

// One tag of an index to be created.
struct TagDef {
  std::string name;
  std::string expression;
};

class TableIndex {
 public:
  // Null when the file does not open as an index of `table` (the engine's
  // error code is then set).
  static std::unique_ptr<TableIndex> Open(xbase::Table* table, const std::string& mdx_path);
  // Writes a new index with `tags`, built from the table's records, and
  // marks the table as having a production index.
  static std::unique_ptr<TableIndex> Create(xbase::Table* table, const std::string& mdx_path,
                                            const std::vector<TagDef>& tags);
  ~TableIndex();

  bool HasTag(const std::string& name);
  // The keys of a tag in its order, each with its record number; false when
  // the tag is missing or cannot be read.
  bool TagEntries(const std::string& name,
                  std::vector<std::pair<std::string, std::uint32_t>>* entries);
  // Stops keeping the tags in step with record writes until Reindex(), for
  // a bulk of appends that the rebuild covers anyway.
  void Suspend();
  // Builds every tag again from the records (following record writes again
  // after Suspend()); r4success or an error.
  int Reindex();
  // Writes and detaches; 0 or an error. Also done by the destructor.
  int Close();

 private:
  class Records final : public xbase::RecordSource {
   public:
    explicit Records(xbase::Table* table) : table_(table) {}
    std::uint32_t RecordCount() override { return table_->RecordCount(); }
    bool ReadRecord(std::uint32_t recno, std::string* record, std::string* error) override;

   private:
    xbase::Table* table_;
  };

  explicit TableIndex(xbase::Table* table);

  xbase::Table* table_;
  Records records_;
  std::unique_ptr<xbase::MdxIndex> mdx_;
  bool suspended_ = false;
};

}  // namespace tabmend::replace
