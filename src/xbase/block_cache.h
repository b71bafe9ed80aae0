// A small write-back cache of .mdx blocks over one open file. Blocks are
// whole nodes; a page outside the file is an error, never a read past it.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>

#include "platform/os.h"

namespace tabmend::xbase {

class BlockCache {
 public:
  BlockCache(platform::File* file, std::uint32_t block_bytes, std::uint64_t file_bytes,
             std::size_t capacity = 64);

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

  std::uint64_t file_bytes() const { return file_bytes_; }
  std::uint32_t pages_in_file() const;
  std::uint64_t reads() const { return reads_; }

 private:
  struct Entry {
    std::uint32_t page;
    std::string data;
    bool dirty = false;
  };
  bool Evict(std::string* error);
  bool Write(const Entry& e, std::string* error);

  platform::File* file_;
  std::uint32_t block_bytes_;
  std::uint64_t file_bytes_;
  std::size_t capacity_;
  std::list<Entry> lru_;  // most recent first
  std::unordered_map<std::uint32_t, std::list<Entry>::iterator> map_;
  std::uint64_t reads_ = 0;
};

}  // namespace tabmend::xbase
