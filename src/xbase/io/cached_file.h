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
#include <cstring>
#include <memory>
#include <vector>

#include "platform/os.h"

namespace tabmend::xbase {

class CachedFile {
 public:
  static constexpr std::size_t kPageSize = 32 * 1024;
  static constexpr std::size_t kPages = 16;
  // A scan's block: once reads have followed on from each other across a
  // whole page, the file is read ahead in blocks of this size into one
  // buffer that is reused, rather than page by page through the pages
  // (fewer system calls; the pages keep what the scan did not touch).
  static constexpr std::size_t kRunBytes = 128 * 1024;
  // What one cached file may hold at most.
  static constexpr std::size_t kMemoryBytes = kPages * kPageSize + kRunBytes;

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
  // Reads exactly `n` bytes or fails. A scan's next record, already in the
  // block read ahead, is copied here without the general path.
  bool ReadExact(std::uint64_t offset, void* buffer, std::size_t n) {
    if (offset == next_read_ && offset >= run_start_ && offset - run_start_ + n <= run_length_) {
      std::memcpy(buffer, run_.data() + (offset - run_start_), n);
      next_read_ = offset + n;
      return true;
    }
    return ReadExactSlow(offset, buffer, n);
  }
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
  bool ReadExactSlow(std::uint64_t offset, void* buffer, std::size_t n);
  // Copies the bytes at `pos` from the scan's block, filling it first when
  // `fill`; false when they are not there.
  bool FromRun(std::uint64_t pos, char* out, std::size_t n, bool fill);
  // Keeps the scan's block the same as the bytes written over it.
  void UpdateRun(std::uint64_t offset, const char* in, std::size_t n);

  std::unique_ptr<platform::File> file_;
  bool write_back_;
  bool cached_;
  bool ok_ = true;
  std::uint64_t size_ = 0;       // logical size
  std::uint64_t disk_size_ = 0;  // what the file holds
  bool unsynced_ = false;        // written since opened or last put on disk
  std::uint64_t clock_ = 0;
  std::uint64_t next_read_ = 0;  // where a read continuing the last one starts
  std::uint64_t run_from_ = 0;   // where the reads that continue each other began
  // The scan's block: bytes [run_start_, run_start_ + run_length_) of the file
  // as it is now (writes are copied in, so it never goes stale).
  std::vector<char> run_;
  std::uint64_t run_start_ = 0;
  std::size_t run_length_ = 0;
  // The two pages found last, looked at before the others: appending to a
  // table or memo file goes back and forth between its end and its header.
  Page* recent_[2] = {nullptr, nullptr};
  std::vector<Page> pages_;
};

}  // namespace tabmend::xbase
