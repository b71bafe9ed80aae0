/*
 * Serves reads and writes of one file from cached pages, one read-ahead block and the file itself.
 * Read looks in the block, then in the pages, and only then goes to the file; Write patches the
 * block first, then either writes the file or dirties pages. size_ runs ahead of disk_size_ while
 * appended bytes wait in pages, until WriteBack puts them in the file. Truncate and Discard flush
 * before they drop pages, since a dirty page may hold the sole copy of its bytes.
 */
#include "xbase/io/cached_file.h"

#include <algorithm>
#include <cstring>

namespace tabmend::xbase {

// Without caching there are no pages, so Find comes back empty and Write must take the
// write-through path; write-back is therefore refused here.
CachedFile::CachedFile(std::unique_ptr<platform::File> file, bool write_back, bool cached)
    : file_(std::move(file)), write_back_(write_back && cached), cached_(cached), pages_(cached ? kPages : 0) {
  ok_ = file_ != nullptr && file_->Size(&disk_size_);
  size_ = disk_size_;
}

CachedFile::~CachedFile() {
  if (file_ != nullptr) Flush();
}

// A remembered page may have been evicted and loaded with another number since, so both shortcuts
// check used and number again.
CachedFile::Page* CachedFile::Find(std::uint64_t number) {
  Page* const first = recent_[0];
  if (first != nullptr && first->used && first->number == number) return first;
  Page* const second = recent_[1];
  if (second != nullptr && second->used && second->number == number) {
    recent_[0] = second;
    recent_[1] = first;
    return second;
  }
  for (Page& p : pages_) {
    if (p.used && p.number == number) {
      Remember(&p);
      return &p;
    }
  }
  return nullptr;
}

void CachedFile::Remember(Page* page) {
  if (recent_[0] == page) return;
  recent_[1] = recent_[0];
  recent_[0] = page;
}

// The last page is cut at size_: with size_ 40000, page 1 starts at 32768 and writes 7232 bytes,
// so its padding never lengthens the file. After a failed write the page stays dirty and can be
// tried again.
bool CachedFile::WriteBack(Page* page) {
  if (!page->dirty) return true;
  std::uint64_t start = page->number * kPageSize;
  if (start >= size_) {
    page->dirty = false;  // cut off by a truncate
    return true;
  }
  std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kPageSize, size_ - start));
  unsynced_ = true;  // a write that fails may still have changed the file
  if (!file_->WriteAt(start, page->bytes.data(), n)) return false;
  disk_size_ = std::max(disk_size_, start + n);
  page->dirty = false;
  return true;
}

CachedFile::Page* CachedFile::Get(std::uint64_t number, bool will_overwrite_all) {
  Page* p = Find(number);
  if (p != nullptr) {
    p->stamp = ++clock_;
    return p;
  }
  Page* victim = &pages_[0];
  for (Page& q : pages_) {
    if (!q.used) {
      victim = &q;
      break;
    }
    if (q.stamp < victim->stamp) victim = &q;
  }
  // The victim is a free page or else the one with the lowest stamp; if its changes cannot be
  // written it stays cached and the call fails.
  if (victim->used && !WriteBack(victim)) return nullptr;
  // Unused until the load is complete, so a failed read cannot leave the old number on changed
  // bytes.
  victim->used = false;
  victim->bytes.resize(kPageSize);
  std::uint64_t start = number * kPageSize;
  std::size_t got = 0;
  if (!will_overwrite_all && start < disk_size_) {
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kPageSize, disk_size_ - start));
    if (!file_->ReadAt(start, victim->bytes.data(), want, &got)) return nullptr;
  }
  // Zeroes what the file did not supply, as a reused page still holds another page's bytes.
  std::memset(victim->bytes.data() + got, 0, kPageSize - got);
  victim->used = true;
  victim->dirty = false;
  victim->number = number;
  victim->stamp = ++clock_;
  Remember(victim);
  return victim;
}

std::uint64_t CachedFile::size() {
  if (!cached_ && file_->Size(&disk_size_)) size_ = disk_size_;
  return size_;
}

bool CachedFile::Read(std::uint64_t offset, void* buffer, std::size_t n, std::size_t* got) {
  *got = 0;
  if (!cached_) return file_->ReadAt(offset, buffer, n, got);
  if (offset >= size_) return true;
  n = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - offset));
  auto* out = static_cast<char*>(buffer);
  // Only a read that goes on from the previous one, or a little ahead of
  // it (seeks of keys that rise with the record order), fills pages; a
  // read elsewhere (a walk in a random order) takes just its bytes from
  // the file.
  const bool sequential = offset >= next_read_ && offset - next_read_ < kPageSize;
  // Any jump restarts the run. Reads of 400 bytes from offset 0 become a scan at offset 32800, the
  // first one at least a page past the start.
  if (offset != next_read_) run_from_ = offset;
  next_read_ = offset + n;
  const bool scan = offset - run_from_ >= kPageSize;
  while (*got < n) {
    std::uint64_t pos = offset + *got;
    std::size_t in_page = static_cast<std::size_t>(pos % kPageSize);
    std::size_t take = std::min(n - *got, kPageSize - in_page);
    Page* p = nullptr;
    // The block is filled only when the page is not cached, and take never crosses a page border,
    // so one lookup serves the whole piece.
    if (FromRun(pos, out + *got, take, false) || ((p = Find(pos / kPageSize)) == nullptr && FromRun(pos, out + *got, take, scan))) {
      *got += take;
      continue;
    }
    // Find has just missed, so no page holds newer bytes than the file here. Pieces reaching past
    // disk_size_ go through Get, which supplies zeros for what the file lacks.
    if (p == nullptr && !sequential && pos + take <= disk_size_) {
      std::size_t direct = 0;
      if (!file_->ReadAt(pos, out + *got, take, &direct) || direct != take) return false;
      *got += take;
      continue;
    }
    if (p == nullptr) p = Get(pos / kPageSize, false);
    if (p == nullptr) return false;
    p->stamp = ++clock_;
    std::memcpy(out + *got, p->bytes.data() + in_page, take);
    *got += take;
  }
  return true;
}

bool CachedFile::FromRun(std::uint64_t pos, char* out, std::size_t n, bool fill) {
  if (pos >= run_start_ && pos - run_start_ + n <= run_length_) {
    std::memcpy(out, run_.data() + (pos - run_start_), n);
    return true;
  }
  // Bytes past the file's end are in pages or not written yet.
  if (!fill || pos + n > disk_size_) return false;
  run_.resize(kRunBytes);
  // Starts on a page border: pos 100000 gives a block from 98304 up to at most 229376.
  run_start_ = pos - pos % kPageSize;
  run_length_ = 0;
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kRunBytes, disk_size_ - run_start_));
  std::size_t got = 0;
  if (!file_->ReadAt(run_start_, run_.data(), want, &got)) return false;  // the page read reports it
  run_length_ = got;
  // Pages written and not yet written back are newer than the file.
  for (Page& p : pages_) {
    if (p.used && p.dirty) UpdateRun(p.number * kPageSize, p.bytes.data(), kPageSize);
  }
  if (pos - run_start_ + n > run_length_) return false;
  std::memcpy(out, run_.data() + (pos - run_start_), n);
  return true;
}

// Copies only the overlap: 100 bytes written at 229300 to a block ending at 229376 change its last
// 76.
void CachedFile::UpdateRun(std::uint64_t offset, const char* in, std::size_t n) {
  const std::uint64_t from = std::max(offset, run_start_), to = std::min(offset + n, run_start_ + run_length_);
  if (from < to) std::memcpy(run_.data() + (from - run_start_), in + (from - offset), static_cast<std::size_t>(to - from));
}

bool CachedFile::ReadExactSlow(std::uint64_t offset, void* buffer, std::size_t n) {
  std::size_t got = 0;
  return Read(offset, buffer, n, &got) && got == n;
}

bool CachedFile::Write(std::uint64_t offset, const void* data, std::size_t n) {
  const auto* in = static_cast<const char*>(data);
  UpdateRun(offset, in, n);
  if (!write_back_) {
    unsynced_ = true;
    if (!file_->WriteAt(offset, data, n)) return false;
    disk_size_ = std::max(disk_size_, offset + n);
    size_ = std::max(size_, offset + n);
    // Keep cached copies of these bytes current.
    for (std::size_t done = 0; done < n;) {
      std::uint64_t pos = offset + done;
      std::size_t in_page = static_cast<std::size_t>(pos % kPageSize);
      std::size_t take = std::min(n - done, kPageSize - in_page);
      if (Page* p = Find(pos / kPageSize)) std::memcpy(p->bytes.data() + in_page, in + done, take);
      done += take;
    }
    return true;
  }
  for (std::size_t done = 0; done < n;) {
    std::uint64_t pos = offset + done;
    std::size_t in_page = static_cast<std::size_t>(pos % kPageSize);
    std::size_t take = std::min(n - done, kPageSize - in_page);
    std::uint64_t page_start = pos - in_page;
    // A page wholly past the file's end (or wholly overwritten) needs no read.
    bool fresh = page_start >= disk_size_ || (in_page == 0 && take == kPageSize);
    // Get ignores fresh when the page is cached, so a second append to a new page keeps the first
    // one's bytes.
    Page* p = Get(pos / kPageSize, fresh);
    if (p == nullptr) return false;
    std::memcpy(p->bytes.data() + in_page, in + done, take);
    p->dirty = true;
    done += take;
    // Raised before the next Get, which may evict this page: WriteBack drops a page that starts at
    // or past size_.
    size_ = std::max(size_, pos + take);
  }
  return true;
}

bool CachedFile::Truncate(std::uint64_t size) {
  if (!Flush()) return false;
  unsynced_ = true;
  if (!file_->Truncate(size)) return false;
  size_ = disk_size_ = size;
  run_length_ = 0;
  for (Page& p : pages_) {
    p.used = false;
    p.dirty = false;
  }
  recent_[0] = recent_[1] = nullptr;
  return true;
}

bool CachedFile::Flush(bool durable) {
  bool ok = true;
  // In file order, so that the file grows front to back.
  std::vector<Page*> dirty;
  for (Page& p : pages_) {
    if (p.used && p.dirty) dirty.push_back(&p);
  }
  std::sort(dirty.begin(), dirty.end(), [](Page* a, Page* b) { return a->number < b->number; });
  // WriteBack stands before && so that the other pages are still tried after one fails.
  for (Page* p : dirty) ok = WriteBack(p) && ok;
  if (!ok) return false;
  if (!durable || !unsynced_) return true;
  if (!file_->Flush()) return false;
  unsynced_ = false;
  return true;
}

bool CachedFile::Discard() {
  if (!Flush()) return false;
  for (Page& p : pages_) p.used = false;
  recent_[0] = recent_[1] = nullptr;
  run_length_ = 0;
  // No read starts here, so the next one counts as a jump and not as the continuation of a run.
  next_read_ = ~0ULL;
  return file_->Size(&disk_size_) && ((size_ = disk_size_), true);
}

void CachedFile::SetWriteBack(bool on) {
  if (write_back_ && !on) Flush();
  write_back_ = on && cached_;
}

}  // namespace tabmend::xbase
