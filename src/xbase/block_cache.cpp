/*
 * Holds blocks of an index file in a list ordered by use, with a map from page number to list
 * node. Get reads a block on a miss, Allocate adds one that exists only in memory at first, and a
 * full cache drops the list's last block, writing it if dirty. Callers change a block through the
 * returned pointer and must call MarkDirty while it is still cached, or the change is lost.
 * Nothing is written on destruction, so Flush has to come last.
 */
#include "xbase/block_cache.h"

#include <algorithm>
#include <vector>

#include "xbase/mdx_layout.h"

namespace tabmend::xbase {

BlockCache::BlockCache(platform::File* file, std::uint32_t block_bytes, std::uint64_t file_bytes,
                       std::size_t capacity)
    : file_(file), block_bytes_(block_bytes), file_bytes_(file_bytes), capacity_(capacity) {}

std::uint32_t BlockCache::pages_in_file() const {
  return static_cast<std::uint32_t>((file_bytes_ + kMdxPageBytes - 1) / kMdxPageBytes);
}

std::string* BlockCache::Get(std::uint32_t page, std::string* error) {
  auto it = map_.find(page);
  if (it != map_.end()) {
    // Splicing moves the node without invalidating iterators, so the map entry stays right.
    lru_.splice(lru_.begin(), lru_, it->second);
    return &it->second->data;
  }
  std::uint64_t offset = static_cast<std::uint64_t>(page) * kMdxPageBytes;
  // The header's pages are refused too, and the whole block must fit, not just its first page. The
  // size already counts allocated blocks; one that has left the cache was written on the way out.
  if (page < kMdxHeaderBytes / kMdxPageBytes || offset + block_bytes_ > file_bytes_) {
    *error = "the index file points at page " + std::to_string(page) + ", outside the file";
    return nullptr;
  }
  if (map_.size() >= capacity_ && !Evict(error)) return nullptr;
  Entry e{page, std::string(block_bytes_, '\0')};
  std::size_t got = 0;
  if (!file_->ReadAt(offset, e.data.data(), block_bytes_, &got) || got != block_bytes_) {
    *error = "cannot read page " + std::to_string(page) + " of the index file";
    return nullptr;
  }
  ++reads_;
  lru_.push_front(std::move(e));
  map_[page] = lru_.begin();
  return &lru_.front().data;
}

void BlockCache::MarkDirty(std::uint32_t page) {
  auto it = map_.find(page);
  if (it != map_.end()) it->second->dirty = true;
}

std::string* BlockCache::Allocate(std::uint32_t* page, std::string* error) {
  if (map_.size() >= capacity_ && !Evict(error)) return nullptr;
  *page = pages_in_file();
  // The size grows at once, so the next Allocate starts behind this block: with two-page blocks
  // and a ten-page file, the pages are 10, then 12.
  file_bytes_ = (static_cast<std::uint64_t>(*page) * kMdxPageBytes) + block_bytes_;
  Entry e{*page, std::string(block_bytes_, '\0'), true};
  lru_.push_front(std::move(e));
  map_[*page] = lru_.begin();
  return &lru_.front().data;
}

bool BlockCache::Write(const Entry& e, std::string* error) {
  if (!file_->WriteAt(static_cast<std::uint64_t>(e.page) * kMdxPageBytes, e.data.data(),
                      e.data.size())) {
    *error = "cannot write page " + std::to_string(e.page) + " of the index file";
    return false;
  }
  return true;
}

bool BlockCache::Evict(std::string* error) {
  Entry& last = lru_.back();
  // When the write fails the block stays cached and dirty, so its changes are kept.
  if (last.dirty && !Write(last, error)) return false;
  map_.erase(last.page);
  lru_.pop_back();
  return true;
}

bool BlockCache::Flush(std::string* error) {
  // Ascending pages: the file grows in order, without holes.
  std::vector<Entry*> dirty;
  for (Entry& e : lru_) {
    if (e.dirty) dirty.push_back(&e);
  }
  std::sort(dirty.begin(), dirty.end(), [](Entry* a, Entry* b) { return a->page < b->page; });
  for (Entry* e : dirty) {
    if (!Write(*e, error)) return false;
    // Cleared block by block, so a Flush after a failure writes only what is left.
    e->dirty = false;
  }
  return true;
}

void BlockCache::Reset(std::uint64_t file_bytes) {
  lru_.clear();
  map_.clear();
  file_bytes_ = file_bytes;
}

}  // namespace tabmend::xbase
