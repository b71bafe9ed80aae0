/*
 * Keeps blocks of the index file in memory slots, found by page number through slot_of_page_,
 * where -1 means not cached. Get and Allocate obtain a slot from FreeSlot, fill it and enter it
 * with Place; either may evict or move other blocks, so earlier returned pointers cannot be relied
 * on afterwards. A changed block has to be marked dirty while it is still cached. Dirty blocks are
 * written on eviction or by Flush, not by Reset or the destructor.
 */
#include "xbase/index/block_cache.h"

#include <algorithm>

#include "xbase/index/mdx_layout.h"

namespace tabmend::xbase {

BlockCache::BlockCache(platform::File* file, std::uint32_t block_bytes, std::uint64_t file_bytes,
                       std::size_t capacity)
    : file_(file), block_bytes_(block_bytes), file_bytes_(file_bytes), capacity_(capacity) {}

BlockCache::~BlockCache() { set_budget(nullptr); }

// The first kFreeBlocks slots cost nothing; three slots beyond them are charged as three blocks.
std::size_t BlockCache::Charged(std::size_t slots) const {
  return slots > kFreeBlocks ? (slots - kFreeBlocks) * block_bytes_ : 0;
}

void BlockCache::set_budget(CacheBudget* budget) {
  if (budget_ != nullptr) budget_->Give(Charged(slots_.size()));
  budget_ = budget;
  if (budget_ != nullptr) budget_->Charge(Charged(slots_.size()));
}

std::uint32_t BlockCache::pages_in_file() const {
  return static_cast<std::uint32_t>((file_bytes_ + kMdxPageBytes - 1) / kMdxPageBytes);
}

std::string* BlockCache::Place(std::uint32_t page, std::size_t slot, bool dirty) {
  if (page >= slot_of_page_.size()) {
    // At least doubles, so that pages arriving in ascending order do not resize the map each time.
    slot_of_page_.resize(std::max<std::size_t>(page + 1, slot_of_page_.size() * 2), -1);
  }
  Slot& s = slots_[slot];
  s.page = page;
  s.used = true;
  s.dirty = dirty;
  s.referenced = true;
  slot_of_page_[page] = static_cast<std::int32_t>(slot);
  return &s.data;
}

std::string* BlockCache::Get(std::uint32_t page, std::string* error) {
  if (page < slot_of_page_.size() && slot_of_page_[page] >= 0) {
    Slot& s = slots_[static_cast<std::size_t>(slot_of_page_[page])];
    s.referenced = true;
    return &s.data;
  }
  std::uint64_t offset = static_cast<std::uint64_t>(page) * kMdxPageBytes;
  // Refuses the header pages and any block that does not lie wholly within the file. `offset` is
  // 64 bits wide, so a large page number cannot wrap around and pass.
  if (page < kMdxHeaderBytes / kMdxPageBytes || offset + block_bytes_ > file_bytes_) {
    *error = "the index file points at page " + std::to_string(page) + ", outside the file";
    return nullptr;
  }
  std::size_t slot = 0;
  if (!FreeSlot(&slot, error)) return nullptr;
  std::string& data = slots_[slot].data;
  data.assign(block_bytes_, '\0');
  std::size_t got = 0;
  if (!file_->ReadAt(offset, data.data(), block_bytes_, &got) || got != block_bytes_) {
    *error = "cannot read page " + std::to_string(page) + " of the index file";
    return nullptr;
  }
  ++reads_;
  // Entered only after a full read, so a failed one leaves the page unmapped.
  return Place(page, slot, false);
}

void BlockCache::MarkDirty(std::uint32_t page) {
  if (page < slot_of_page_.size() && slot_of_page_[page] >= 0) {
    slots_[static_cast<std::size_t>(slot_of_page_[page])].dirty = true;
  }
}

// Gets the slot first, so a failure leaves the file size as it was. The file grows only in
// file_bytes_ for now; with blocks of two pages, returning page 10 makes the next call return 12.
// The block starts dirty because it has to reach the file before it can be read back.
std::string* BlockCache::Allocate(std::uint32_t* page, std::string* error) {
  std::size_t slot = 0;
  if (!FreeSlot(&slot, error)) return nullptr;
  *page = pages_in_file();
  file_bytes_ = static_cast<std::uint64_t>(*page) * kMdxPageBytes + block_bytes_;
  slots_[slot].data.assign(block_bytes_, '\0');
  return Place(*page, slot, true);
}

bool BlockCache::Write(const Slot& s, std::string* error) {
  if (!file_->WriteAt(static_cast<std::uint64_t>(s.page) * kMdxPageBytes, s.data.data(),
                      s.data.size())) {
    *error = "cannot write page " + std::to_string(s.page) + " of the index file";
    return false;
  }
  return true;
}

// Clock eviction: a referenced block loses its mark and is passed over once. With three referenced
// slots and the hand at 0, one turn clears all three and slot 0 is taken. Needs at least one slot.
// If the write fails, the block stays mapped and dirty.
bool BlockCache::Evict(std::size_t* slot, std::string* error) {
  while (true) {
    if (hand_ >= slots_.size()) hand_ = 0;
    Slot& s = slots_[hand_];
    if (s.used && s.referenced) {
      s.referenced = false;
      ++hand_;
      continue;
    }
    if (s.used) {
      if (s.dirty && !Write(s, error)) return false;
      slot_of_page_[s.page] = -1;
      s.used = false;
    }
    *slot = hand_++;
    return true;
  }
}

bool BlockCache::FreeSlot(std::size_t* slot, std::string* error) {
  // Over budget (other caches grew meanwhile): give back a block first.
  if (budget_ != nullptr && budget_->over() && slots_.size() > kFreeBlocks) {
    if (!Evict(slot, error)) return false;
    // The last slot moves into the gap so that the vacated one can be popped, and its page has to
    // be mapped to the new place. An unused slot has no mapping to correct.
    if (*slot != slots_.size() - 1) {
      Slot& last = slots_.back();
      if (last.used) slot_of_page_[last.page] = static_cast<std::int32_t>(*slot);
      slots_[*slot] = std::move(last);
    }
    slots_.pop_back();
    budget_->Give(block_bytes_);
  }
  // Take reserves the bytes when it succeeds, so it comes last, when nothing else can prevent the
  // growth.
  const bool may_grow = slots_.size() < capacity_ &&
                        (budget_ == nullptr || slots_.size() < kFreeBlocks || budget_->Take(block_bytes_));
  if (may_grow) {
    slots_.emplace_back();
    *slot = slots_.size() - 1;
    return true;
  }
  return Evict(slot, error);
}

bool BlockCache::Flush(std::string* error) {
  // Ascending pages: the file grows in order, without holes.
  std::vector<Slot*> dirty;
  for (Slot& s : slots_) {
    if (s.used && s.dirty) dirty.push_back(&s);
  }
  std::sort(dirty.begin(), dirty.end(), [](Slot* a, Slot* b) { return a->page < b->page; });
  for (Slot* s : dirty) {
    // Stopping here leaves this block and the later ones dirty, so another Flush tries them again.
    if (!Write(*s, error)) return false;
    s->dirty = false;
  }
  return true;
}

void BlockCache::Reset(std::uint64_t file_bytes) {
  // The charge is computed from the number of slots, so it has to be returned before they are
  // cleared.
  if (budget_ != nullptr) budget_->Give(Charged(slots_.size()));
  slots_.clear();
  slot_of_page_.clear();
  hand_ = 0;
  file_bytes_ = file_bytes;
}

}  // namespace tabmend::xbase
