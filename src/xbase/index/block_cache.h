// A write-back cache of .mdx blocks over one open file. A block is found by
// its page through a table as long as the file has pages, and evicted by
// the clock rule (a block used since the hand last passed gets a second
// chance). A page outside the file is an error, never a read past it.
// Under a budget, the cache grows past its first few blocks only with what
// the budget grants, and gives blocks back while the budget is over.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/os.h"
#include "xbase/io/cache_budget.h"

namespace tabmend::xbase {

class BlockCache {
 public:
  BlockCache(platform::File* file, std::uint32_t block_bytes, std::uint64_t file_bytes,
             std::size_t capacity = 1024);
  ~BlockCache();
  BlockCache(const BlockCache&) = delete;
  BlockCache& operator=(const BlockCache&) = delete;

  // The block at `page`, valid until the next call that may evict; null
  // when the page lies outside the file or cannot be read.
  std::string* Get(std::uint32_t page, std::string* error);
  // Marks a block returned by Get() as changed.
  void MarkDirty(std::uint32_t page);
  // A new zeroed block at the end of the file; its page in `*page`.
  std::string* Allocate(std::uint32_t* page, std::string* error);
  bool Flush(std::string* error);
  // Forgets every block without writing (after the file was rewritten).
  void Reset(std::uint64_t file_bytes);
  // At most this many blocks stay in memory (takes effect as blocks come in).
  void set_capacity(std::size_t blocks) { capacity_ = blocks < kFreeBlocks ? kFreeBlocks : blocks; }
  // Blocks past the first kFreeBlocks are taken from `budget` (may be null).
  void set_budget(CacheBudget* budget);
  std::size_t blocks() const { return slots_.size(); }

  std::uint64_t file_bytes() const { return file_bytes_; }
  std::uint32_t pages_in_file() const;
  std::uint64_t reads() const { return reads_; }

 private:
  static constexpr std::size_t kFreeBlocks = 8;
  struct Slot {
    std::uint32_t page = 0;
    bool used = false;
    bool dirty = false;
    bool referenced = false;
    std::string data;
  };
  // A slot for a new block, writing out the block it held.
  bool FreeSlot(std::size_t* slot, std::string* error);
  bool Write(const Slot& s, std::string* error);
  std::string* Place(std::uint32_t page, std::size_t slot, bool dirty);
  // Writes out and forgets the block the hand stops at (clock rule).
  bool Evict(std::size_t* slot, std::string* error);
  // Bytes of the blocks held past the free ones.
  std::size_t Charged(std::size_t slots) const;

  platform::File* file_;
  std::uint32_t block_bytes_;
  std::uint64_t file_bytes_;
  std::size_t capacity_;
  std::vector<Slot> slots_;
  std::vector<std::int32_t> slot_of_page_;  // -1: not cached
  std::size_t hand_ = 0;
  std::uint64_t reads_ = 0;
  CacheBudget* budget_ = nullptr;
};

}  // namespace tabmend::xbase
