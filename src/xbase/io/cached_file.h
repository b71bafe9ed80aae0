// A file seen through a small, fixed set of cached pages, so that walking a
// table or appending to it costs few system calls while memory stays flat
// whatever the file's size. In write-back mode changed pages stay in memory
// until they are evicted or Flush() is called; in write-through mode every
// write reaches the file at once and the cache only serves reads. A file
// that others may change while it is open (shared access) is opened
// uncached: every read and size goes to the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/os.h"

namespace tabmend::xbase {

class CachedFile {
 public:
  static constexpr std::size_t kPageSize = 32 * 1024;
  static constexpr std::size_t kPages = 16;

  // False from Open when the file's size cannot be read.
  CachedFile(std::unique_ptr<platform::File> file, bool write_back, bool cached = true);
  ~CachedFile();  // writes back what is still dirty (errors are lost: Flush first)
  CachedFile(const CachedFile&) = delete;
  CachedFile& operator=(const CachedFile&) = delete;

  bool ok() const { return ok_; }
  // The file's length including writes not yet written back.
  std::uint64_t size();

  // Reads up to `n` bytes at `offset`, never past size(); `*got` tells how many.
  bool Read(std::uint64_t offset, void* buffer, std::size_t n, std::size_t* got);
  // Reads exactly `n` bytes or fails.
  bool ReadExact(std::uint64_t offset, void* buffer, std::size_t n);
  bool Write(std::uint64_t offset, const void* data, std::size_t n);
  bool Truncate(std::uint64_t size);
  // Writes back every dirty page; `durable` also asks the system to put the
  // file on disk (slow on Windows: only on close and after a pack), unless
  // nothing was written to it since it was last put there (or opened).
  bool Flush(bool durable = false);
  // Forgets cached bytes (after another opener may have written).
  bool Discard();
  void SetWriteBack(bool on);
  bool write_back() const { return write_back_; }

  platform::File& file() { return *file_; }

 private:
  struct Page {
    std::uint64_t number = 0;
    bool used = false;
    bool dirty = false;
    std::uint64_t stamp = 0;
    std::vector<char> bytes;  // kPageSize once used
  };

  Page* Find(std::uint64_t number);
  void Remember(Page* page);
  // The page, loaded from the file when not cached; null on a read error.
  Page* Get(std::uint64_t number, bool will_overwrite_all);
  bool WriteBack(Page* page);

  std::unique_ptr<platform::File> file_;
  bool write_back_;
  bool cached_;
  bool ok_ = true;
  std::uint64_t size_ = 0;       // logical size
  std::uint64_t disk_size_ = 0;  // what the file holds
  bool unsynced_ = false;        // written since opened or last put on disk
  std::uint64_t clock_ = 0;
  std::uint64_t next_read_ = 0;  // where a read continuing the last one starts
  // The two pages found last, looked at before the others: appending to a
  // table or memo file goes back and forth between its end and its header.
  Page* recent_[2] = {nullptr, nullptr};
  std::vector<Page> pages_;
};

}  // namespace tabmend::xbase
