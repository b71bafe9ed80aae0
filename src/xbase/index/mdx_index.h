// An open dBASE IV production index (.mdx) attached to a table. Every tag is
// kept in step with the records through the RecordHook calls; Rebuild()
// builds every tag again from the records alone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/os.h"
#include "xbase/engine.h"
#include "xbase/index/block_cache.h"
#include "xbase/errors.h"
#include "xbase/table/field_desc.h"
#include "xbase/index/index_tag.h"
#include "xbase/index/key_sorter.h"
#include "xbase/index/mdx_layout.h"
#include "xbase/table/record_hook.h"
#include "xbase/table/record_source.h"

namespace tabmend::xbase {

// What a new tag is made of.
struct TagDefinition {
  std::string name;        // at most 10 characters; stored upper case
  std::string expression;  // key expression
  std::string filter;      // FOR condition; empty for none
  bool unique = false;
  bool descending = false;
};

class MdxIndex final : public RecordHook {
 public:
  ~MdxIndex() override;

  // Opens an existing index. `source` gives the records (for rebuilds and
  // for finding the current record's key). A file that cannot be opened for
  // writing is opened to be read only; changes then answer e4index. `share`
  // is what other openers may do meanwhile. Null on failure with `*error`
  // and `*code` (e4index, or e4expression for an unreadable expression).
  static std::unique_ptr<MdxIndex> Open(platform::Os& os, const std::string& path,
                                        const std::vector<FieldDesc>& fields,
                                        RecordSource* source, bool read_only, int* code,
                                        std::string* error,
                                        platform::Share share = platform::Share::kAll);
  // Creates (or replaces) the index file with `tags`, built from the records;
  // `durable` puts the new file on disk before answering.
  static std::unique_ptr<MdxIndex> Create(platform::Os& os, const std::string& path,
                                          const std::string& table_name,
                                          std::uint8_t language_driver,
                                          const std::vector<FieldDesc>& fields,
                                          const std::vector<TagDefinition>& tags,
                                          RecordSource* source, int* code, std::string* error,
                                          platform::Share share = platform::Share::kAll,
                                          bool durable = true);

  std::size_t tag_count() const { return tags_.size(); }
  IndexTag* tag(std::size_t i) { return tags_[i].get(); }
  // Any case; null when there is no such tag.
  IndexTag* FindTag(std::string_view name);

  // Writes changed blocks and headers. False on an I/O error.
  bool Flush();
  // How many blocks the index keeps in memory (default 1024, 1 MB).
  void SetCacheBlocks(std::size_t blocks) {
    if (cache_) cache_->set_capacity(blocks);
  }
  // The budget the block cache grows into (shared with other open files).
  void SetCacheBudget(CacheBudget* budget) {
    if (cache_) cache_->set_budget(budget);
  }
  // Key bytes a rebuild holds in memory before it sorts through a run file
  // beside the index (`path` + ".sort").
  void SetSortBudget(std::size_t bytes) { sort_budget_ = bytes; }
  // Block reads since opening (for measuring seeks).
  std::uint64_t block_reads() const;

  // The last failure of any call on this index or its tags.
  int error_code() const { return error_code_; }
  const std::string& error_text() const { return error_text_; }
  bool SetError(int code, std::string text);
  // Failures are also reported to this engine (optional).
  void set_engine(Engine* engine) { engine_ = engine; }

  bool read_only() const { return read_only_; }
  // Detaches from the source: nothing is maintained after this.
  void Detach() { source_ = nullptr; }
  RecordSource* source() const { return source_; }

  bool Appended(std::uint32_t recno, std::string_view record) override;
  bool Changed(std::uint32_t recno, std::string_view before, std::string_view after) override;
  bool Rebuild() override;
  // For a while when the index does not follow the table (a rebuild comes
  // after): the trees stay as they are, but each tag counts the changes
  // Appended and Changed would have made, so that the rebuilt file is the
  // one a followed run leaves. Not for an index with a unique tag, whose
  // changes depend on the keys already there.
  bool HasUniqueTag() const;
  void CountAppended(std::uint32_t recno, std::string_view record);
  void CountChanged(std::uint32_t recno, std::string_view before, std::string_view after);
  void TableClosing() override;

 private:
  MdxIndex() = default;
  bool Load(std::string* error, int* code);
  bool WriteHeaders(std::string* error);

  platform::Os* os_ = nullptr;  // the clock for the header dates, and the run file of a rebuild
  std::string path_;
  std::size_t sort_budget_ = kDefaultSortBudgetBytes;
  std::vector<FieldDesc> fields_;
  RecordSource* source_ = nullptr;
  bool read_only_ = false;
  std::unique_ptr<platform::File> file_;
  std::unique_ptr<BlockCache> cache_;
  MdxFileHeader header_;
  std::string head_bytes_;  // pages 0-3 as read
  std::vector<std::unique_ptr<IndexTag>> tags_;
  int error_code_ = 0;
  std::string error_text_;
  // Whether a rebuild puts the file on disk: the instance's setting once
  // the engine is known, this before.
  bool durable_ = true;
  Engine* engine_ = nullptr;
};

}  // namespace tabmend::xbase
