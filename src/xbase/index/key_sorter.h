// The entries of every tag of a rebuild, sorted within a fixed memory
// budget. Entries gather in one flat run per tag; a run that reaches its
// share of the budget is sorted and written out to a run file beside the
// index, and the tag's entries are then read back as a merge of its sorted
// runs. A rebuild that fits the budget never touches the disk. Either way
// the entries come out in the same order: tag order, equal keys by record
// number (unique tags: the lowest record of each key only).
//
// The run file is removed when the sorter goes, and at once on a failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os.h"
#include "xbase/index/key_run.h"

namespace tabmend::xbase {

// Key bytes a rebuild may hold in memory, sorting included, for all tags of
// one index together. A 32-bit process has 2 GB of address space; a table
// of ten million records would need close to 1 GB for its keys alone.
inline constexpr std::size_t kDefaultSortBudgetBytes = 16u << 20;

struct SortTag {
  KeyType type = KeyType::kChar;
  bool descending = false;
  bool unique = false;
  int key_length = 1;
};

class KeySorter {
 public:
  // `records`: how many records will come (memory is set aside for at
  // most that many entries per tag).
  KeySorter(platform::Os& os, std::string run_path, std::size_t budget_bytes,
            const std::vector<SortTag>& tags, std::uint32_t records);
  ~KeySorter();
  KeySorter(const KeySorter&) = delete;
  KeySorter& operator=(const KeySorter&) = delete;

  // Entries of one tag must come in ascending record order.
  bool Add(std::size_t tag, std::string_view key, std::uint32_t recno, std::string* error);
  // After the last Add.
  bool Finish(std::string* error);

  // One tag's entries in order, after Finish. `*key` stays valid until the
  // next call; `*more` false at the end.
  class Reader {
   public:
    virtual ~Reader() = default;
    virtual bool Next(bool* more, std::string_view* key, std::uint32_t* recno, std::string* error) = 0;
  };
  std::unique_ptr<Reader> Read(std::size_t tag);

  // Whether any run went to the disk.
  bool spilled() const { return file_ != nullptr; }

 private:
  struct Segment {
    std::uint64_t offset;
    std::size_t count;
  };
  struct TagRuns {
    SortTag shape;
    KeyRun run;
    std::vector<Segment> segments;
  };
  class MemoryReader;
  class MergeReader;

  bool Spill(TagRuns* t, std::string* error);
  bool Fail(std::string* error, const std::string& text);
  void RemoveRunFile();

  platform::Os& os_;
  std::string run_path_;
  std::size_t budget_;
  std::size_t chunk_entries_;  // entries of one tag held before a spill
  std::vector<TagRuns> tags_;
  std::unique_ptr<platform::File> file_;
  std::uint64_t file_end_ = 0;
};

}  // namespace tabmend::xbase
