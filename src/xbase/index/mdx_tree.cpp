/*
 * Searches, walks and changes the B-tree of one tag, whose entries are ordered by key and, among
 * equal keys, by record number. A cursor holds the path of pages and indexes from the root to its
 * leaf; Seek and First build it, and Settle moves it on to a real entry. An insertion recurses to
 * a leaf, and each split travels back up as a separator and a new right page until a branch has
 * room or Insert adds a root. One cache call may evict another block, so blocks are copied or
 * fetched again around such calls.
 */
#include "xbase/index/mdx_tree.h"

#include <algorithm>
#include <cstring>

namespace tabmend::xbase {

namespace {

// Asks for every cache line of a block at once: a search and the shift of
// an insert touch lines all over it, and a tree larger than the processor's
// caches would otherwise wait for them one after another.
void PrefetchBlock(const std::string& block) {
#if defined(__GNUC__)
  const char* p = block.data();
  for (std::size_t at = 0; at < block.size(); at += 64) __builtin_prefetch(p + at);
#else
  (void)block;
#endif
}

}  // namespace

MdxTree::MdxTree(BlockCache* cache, MdxTagHeader* tag, std::uint32_t block_bytes)
    : cache_(cache), tag_(tag), block_bytes_(block_bytes) {}

// Item length 28 in a 512-byte block shows the difference: 18 entries fit after the first 8 bytes
// and may be the stored maximum for leaves, but a branch stops at (512 - 12) / 28 = 17.
std::size_t MdxTree::Capacity(bool branch) const {
  std::size_t stored = tag_->max_keys;
  if (!branch) return stored;
  // A branch needs room for its right-most child after the entries.
  return std::min<std::size_t>(stored, (block_bytes_ - 12) / tag_->item_length);
}

// Cursors copy generation_ when they are placed, so a difference tells that the tree changed
// since. The change counter is one byte and wraps from 255 to 0.
void MdxTree::Changed() {
  ++generation_;
  ++tag_->change_counter;
  tag_->has_keys = true;
  header_dirty_ = true;
}

// The entries point into `block` and copy no key, so it must stay put and unchanged while entries_
// is in use. `count` must have passed NodeShape.
void MdxTree::RawEntries(std::string_view block, std::uint32_t count) {
  const std::size_t item = tag_->item_length;
  entries_.clear();
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t at = 8 + static_cast<std::size_t>(i) * item;
    entries_.push_back({Get32(block, at), block.data() + at + 4});
  }
}

// Clears `*block` before it copies, so no entry may point into that block; the callers take the
// old entries from scratch_. In a leaf the word after the last entry stays zero, as NodeShape
// expects.
void MdxTree::RawEncode(const RawEntry* entries, std::size_t n, std::uint32_t link, bool branch,
                        std::uint32_t right, std::string* block) const {
  const std::size_t item = tag_->item_length, klen = tag_->key_length;
  std::fill(block->begin(), block->end(), '\0');
  Put32(block, 0, static_cast<std::uint32_t>(n));
  Put32(block, 4, link);
  char* data = block->data();
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t at = 8 + i * item;
    Put32(block, at, entries[i].pointer);
    std::memcpy(data + at + 4, entries[i].key, klen);
  }
  if (branch) Put32(block, 8 + n * item, right);
}

// Takes the new entry in at `lo`, then shares the list out: 4 old entries and the new one make n =
// 5 and mid = 2, so two stay on `page` and three move to the new page. The separator is the last
// key that stays, the highest of the left half.
bool MdxTree::SplitFullLeaf(std::uint32_t page, std::size_t lo, std::string_view key, std::uint32_t recno,
                            std::string* separator, std::uint32_t* right_page, std::string* error) {
  std::string* block = cache_->Get(page, error);
  if (block == nullptr) return false;
  std::uint32_t count = 0;
  bool branch = false;
  if (!NodeShape(*block, tag_->item_length, &count, &branch)) {
    *error = "tag " + tag_->name + ": damaged block at page " + std::to_string(page);
    return false;
  }
  scratch_.assign(*block);  // Allocate may evict the block
  const std::uint32_t link = Get32(scratch_, 4);
  RawEntries(scratch_, count);
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(lo), RawEntry{recno, key.data()});
  const std::size_t n = entries_.size(), mid = n / 2;
  std::uint32_t right = 0;
  if (cache_->Allocate(&right, error) == nullptr) return false;
  separator->assign(entries_[mid - 1].key, tag_->key_length);
  // The upper half moves away, so splitting the last leaf makes the new page the last one; 0 is
  // treated as none recorded yet. The first leaf cannot change, since the lower half stays where
  // it is.
  if (tag_->last_leaf == page || tag_->last_leaf == 0) tag_->last_leaf = right;
  tag_->pages_used += static_cast<std::uint32_t>(block_bytes_ / kMdxPageBytes);
  *right_page = right;
  block = cache_->Get(right, error);
  if (block == nullptr) return false;
  RawEncode(entries_.data() + mid, n - mid, page, false, 0, block);
  cache_->MarkDirty(right);
  block = cache_->Get(page, error);
  if (block == nullptr) return false;
  RawEncode(entries_.data(), mid, link, false, 0, block);
  cache_->MarkDirty(page);
  return true;
}

// Records that child `i` was split in two. With entries 10 -> A, 20 -> B and right-most C, a split
// of B at 15 (i = 1) gives 10 -> A, 15 -> B, 20 -> B2: the new entry takes over the old child, and
// the entry after it, or the right-most pointer, gets the new page.
bool MdxTree::RawBranchInsert(std::uint32_t page, std::size_t i, std::string_view separator,
                              std::uint32_t child, std::uint32_t child_right, bool* full, std::string* error) {
  *full = false;
  std::string* block = cache_->Get(page, error);
  if (block == nullptr) return false;
  std::uint32_t count = 0;
  bool branch = false;
  if (!NodeShape(*block, tag_->item_length, &count, &branch)) {
    *error = "tag " + tag_->name + ": damaged block at page " + std::to_string(page);
    return false;
  }
  if (!branch || count + 1 > Capacity(true)) {
    *full = true;
    return true;
  }
  scratch_.assign(*block);
  const std::uint32_t link = Get32(scratch_, 4);
  std::uint32_t right = Get32(scratch_, 8 + static_cast<std::size_t>(count) * tag_->item_length);
  RawEntries(scratch_, count);
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(i), RawEntry{child, separator.data()});
  if (i + 1 < entries_.size()) {
    entries_[i + 1].pointer = child_right;
  } else {
    right = child_right;
  }
  RawEncode(entries_.data(), entries_.size(), link, true, right, block);
  cache_->MarkDirty(page);
  return true;
}

bool MdxTree::Load(std::uint32_t page, MdxNode* node, std::string* error) {
  std::string* block = cache_->Get(page, error);
  if (block == nullptr) return false;
  if (!DecodeNode(*block, page, tag_->key_length, tag_->item_length, node)) {
    *error = "tag " + tag_->name + ": damaged block at page " + std::to_string(page);
    return false;
  }
  return true;
}

bool MdxTree::Store(const MdxNode& node, std::string* error) {
  std::string* block = cache_->Get(node.page, error);
  if (block == nullptr) return false;
  EncodeNode(node, tag_->item_length, block);
  cache_->MarkDirty(node.page);
  return true;
}

bool MdxTree::Shape(std::uint32_t page, std::uint32_t* count, bool* branch, std::string* error) {
  std::string* block = cache_->Get(page, error);
  if (block == nullptr) return false;
  if (!NodeShape(*block, tag_->item_length, count, branch) ||
      (!*branch && *count > tag_->max_keys)) {
    *error = "tag " + tag_->name + ": damaged block at page " + std::to_string(page);
    return false;
  }
  return true;
}

// In a sound B-tree all leaves lie equally deep. The first leaf reached sets the depth and later
// ones are held to it; a negative value stands for not yet known, which Insert restores when the
// root moves up.
bool MdxTree::CheckLeafDepth(std::size_t depth, std::string* error) {
  if (leaf_depth_ < 0) leaf_depth_ = static_cast<int>(depth);
  if (leaf_depth_ != static_cast<int>(depth)) {
    *error = "tag " + tag_->name + ": damaged tree (leaves at different depths)";
    return false;
  }
  return true;
}

// Adds levels to whatever path the cursor already has, so it serves both a start at the root and a
// step into the next subtree. The depth limit ends a descent through pages that point back at each
// other.
bool MdxTree::DescendLeftmost(Cursor* cursor, std::uint32_t page, std::string* error) {
  while (true) {
    if (cursor->path.size() >= kMaxDepth) {
      *error = "tag " + tag_->name + ": damaged tree (too deep)";
      return false;
    }
    std::uint32_t count = 0;
    bool branch = false;
    if (!Shape(page, &count, &branch, error)) return false;
    cursor->path.push_back({page, 0});
    if (!branch) {
      ++cursor->leaf_visits;
      // Each leaf takes up at least one page, so a walk that has met more leaves than the file has
      // pages is going round in a loop.
      if (cursor->leaf_visits > cache_->pages_in_file()) {
        *error = "tag " + tag_->name + ": damaged tree (a walk does not end)";
        return false;
      }
      return CheckLeafDepth(cursor->path.size(), error);
    }
    std::string* block = cache_->Get(page, error);
    if (block == nullptr) return false;
    page = Get32(*block, 8);  // the first child, or the right-most of an empty branch
  }
}

// Moves a cursor whose leaf index ran past the leaf's end on to the next
// entry, through the branches above it.
bool MdxTree::Settle(Cursor* cursor, std::string* error) {
  // A leaf index equal to its count, as in an emptied leaf, drops that level and advances the
  // parent; the loop then goes down the next child. Running out of levels is the end of the tree,
  // reported as true with on_entry false.
  while (!cursor->path.empty()) {
    Cursor::Level& top = cursor->path.back();
    std::uint32_t count = 0;
    bool branch = false;
    if (!Shape(top.page, &count, &branch, error)) return false;
    if (!branch) {
      if (top.index < count) {
        cursor->on_entry = true;
        return true;
      }
      cursor->path.pop_back();
      if (!cursor->path.empty()) ++cursor->path.back().index;
      continue;
    }
    if (top.index > count) {
      cursor->path.pop_back();
      if (!cursor->path.empty()) ++cursor->path.back().index;
      continue;
    }
    std::string* block = cache_->Get(top.page, error);
    if (block == nullptr) return false;
    std::uint32_t child = Get32(*block, 8 + static_cast<std::size_t>(top.index) * tag_->item_length);
    if (!DescendLeftmost(cursor, child, error)) return false;
  }
  cursor->on_entry = false;
  return true;
}

bool MdxTree::First(Cursor* cursor, std::string* error) {
  cursor->path.clear();
  cursor->on_entry = false;
  cursor->leaf_visits = 0;
  cursor->generation = generation_;
  if (!DescendLeftmost(cursor, tag_->root, error)) return false;
  return Settle(cursor, error);
}

// Finds the first entry not before `key`. A key shorter than the stored ones is compared over its
// own length only, so SM stops at the first key that begins with SM, if there is one. A key beyond
// all entries gives true with on_entry false.
bool MdxTree::Seek(Cursor* cursor, std::string_view key, std::string* error) {
  cursor->path.clear();
  cursor->on_entry = false;
  cursor->leaf_visits = 0;
  cursor->generation = generation_;
  std::uint32_t page = tag_->root;
  while (true) {
    if (cursor->path.size() >= kMaxDepth) {
      *error = "tag " + tag_->name + ": damaged tree (too deep)";
      return false;
    }
    std::string* block = cache_->Get(page, error);
    if (block == nullptr) return false;
    PrefetchBlock(*block);
    std::uint32_t count = 0;
    bool branch = false;
    if (!NodeShape(*block, tag_->item_length, &count, &branch) || (!branch && count > tag_->max_keys)) {
      *error = "tag " + tag_->name + ": damaged block at page " + std::to_string(page);
      return false;
    }
    // The first entry not before the key (binary search; keys are sorted).
    const std::size_t cut = std::min<std::size_t>(key.size(), tag_->key_length);
    std::uint32_t i = 0, hi = count;
    while (i < hi) {
      std::uint32_t mid = i + (hi - i) / 2;
      std::string_view entry =
          std::string_view(*block).substr(12 + static_cast<std::size_t>(mid) * tag_->item_length, cut);
      if (Compare(entry, key) >= 0) {
        hi = mid;
      } else {
        i = mid + 1;
      }
    }
    // In a branch `i` is the child taken, the right-most one when it equals count. Settle uses it
    // to go on to the next child if the leaf holds nothing at or after the key.
    cursor->path.push_back({page, i});
    if (!branch) {
      ++cursor->leaf_visits;
      if (!CheckLeafDepth(cursor->path.size(), error)) return false;
      return Settle(cursor, error);
    }
    page = Get32(*block, 8 + static_cast<std::size_t>(i) * tag_->item_length);
  }
}

// Works whether or not (key, recno) itself is in the tree, since it only compares: with records 3,
// 5 and 9 under the key, recno 5 and recno 6 both lead to 9. Equal keys are stepped through one by
// one.
bool MdxTree::SeekAfter(Cursor* cursor, std::string_view key, std::uint32_t recno,
                        std::string* error) {
  if (!Seek(cursor, key, error)) return false;
  std::string k;
  std::uint32_t r = 0;
  while (cursor->on_entry) {
    if (!Read(*cursor, &k, &r, error)) return false;
    if (Compare(k, key) != 0 || r > recno) return true;
    if (!Next(cursor, error)) return false;
  }
  return true;
}

bool MdxTree::Next(Cursor* cursor, std::string* error) {
  if (!cursor->on_entry || cursor->path.empty()) {
    cursor->on_entry = false;
    return true;
  }
  ++cursor->path.back().index;
  return Settle(cursor, error);
}

bool MdxTree::Read(const Cursor& cursor, std::string* key, std::uint32_t* recno,
                   std::string* error) {
  if (!cursor.on_entry || cursor.path.empty()) {
    *error = "tag " + tag_->name + ": no current entry";
    return false;
  }
  std::string* block = cache_->Get(cursor.path.back().page, error);
  if (block == nullptr) return false;
  std::size_t at = 8 + static_cast<std::size_t>(cursor.path.back().index) * tag_->item_length;
  if (at + 4 + tag_->key_length > block->size()) {
    *error = "tag " + tag_->name + ": damaged block";
    return false;
  }
  *recno = Get32(*block, at);
  // Record numbers in a dBASE table start at 1, so 0 cannot come from a real entry.
  if (*recno == 0) {
    *error = "tag " + tag_->name + ": damaged entry (record 0) at page " +
             std::to_string(cursor.path.back().page);
    return false;
  }
  *key = block->substr(at + 4, tag_->key_length);
  return true;
}

bool MdxTree::Depth(int* levels, std::string* error) {
  Cursor c;
  if (!DescendLeftmost(&c, tag_->root, error)) return false;
  *levels = static_cast<int>(c.path.size());
  return true;
}

bool MdxTree::Contains(std::string_view key, bool* found, std::string* error) {
  Cursor c;
  if (!Seek(&c, key, error)) return false;
  *found = false;
  if (!c.on_entry) return true;
  std::string k;
  std::uint32_t r = 0;
  if (!Read(c, &k, &r, error)) return false;
  *found = Compare(k, key) == 0;
  return true;
}

// Goes through the children from the right, because removals can leave empty leaves at the end of
// a subtree. `*found` stays false, with a true return, when the whole subtree has no entry.
bool MdxTree::LastEntry(std::uint32_t page, std::size_t depth, bool* found, std::string* key,
                        std::uint32_t* recno, std::string* error) {
  *found = false;
  if (depth >= kMaxDepth) {
    *error = "tag " + tag_->name + ": damaged tree (too deep)";
    return false;
  }
  std::uint32_t count = 0;
  bool branch = false;
  if (!Shape(page, &count, &branch, error)) return false;
  const std::size_t item = tag_->item_length;
  if (!branch) {
    if (count == 0) return true;
    const std::string* block = cache_->Get(page, error);
    if (block == nullptr) return false;
    const std::size_t at = 8 + static_cast<std::size_t>(count - 1) * item;
    *found = true;
    *recno = Get32(*block, at);
    key->assign(block->data() + at + 4, tag_->key_length);
    return true;
  }
  // Child i sits at entry i; the right-most child just after the last entry.
  for (std::size_t i = static_cast<std::size_t>(count) + 1; i-- > 0;) {
    const std::string* block = cache_->Get(page, error);  // the walk below may evict it
    if (block == nullptr) return false;
    if (!LastEntry(Get32(*block, 8 + i * item), depth + 1, found, key, recno, error)) return false;
    if (*found) return true;
  }
  return true;
}

// Takes a node one entry too large. A branch of 5 keeps entries 0 and 1, moves key 2 up as the
// separator and gives 3 and 4 to the new page; a leaf of 5 keeps 0 and 1, gives away 2 to 4, and
// its separator is a copy of key 1.
bool MdxTree::Split(MdxNode* node, std::string* separator, std::uint32_t* right_page,
                    std::string* error) {
  MdxNode right;
  right.branch = node->branch;
  std::size_t n = node->size();
  std::size_t mid = n / 2;
  std::uint32_t page = 0;
  if (cache_->Allocate(&page, error) == nullptr) return false;
  right.page = page;
  right.link = node->page;
  if (node->branch) {
    // The middle entry's child becomes the left node's right-most child and
    // its key (the highest below it) the separator.
    right.keys.assign(node->keys.begin() + static_cast<std::ptrdiff_t>(mid) + 1, node->keys.end());
    right.pointers.assign(node->pointers.begin() + static_cast<std::ptrdiff_t>(mid) + 1,
                          node->pointers.end());
    right.right = node->right;
    *separator = node->keys[mid];
    node->right = node->pointers[mid];
    node->keys.resize(mid);
    node->pointers.resize(mid);
  } else {
    right.keys.assign(node->keys.begin() + static_cast<std::ptrdiff_t>(mid), node->keys.end());
    right.pointers.assign(node->pointers.begin() + static_cast<std::ptrdiff_t>(mid),
                          node->pointers.end());
    node->keys.resize(mid);
    node->pointers.resize(mid);
    *separator = node->keys.back();
    if (tag_->last_leaf == node->page || tag_->last_leaf == 0) tag_->last_leaf = right.page;
  }
  tag_->pages_used += static_cast<std::uint32_t>(block_bytes_ / kMdxPageBytes);
  *right_page = right.page;
  return Store(right, error) && Store(*node, error);
}

// Puts the entry into the subtree at `page`. When that page had to be split, `*split` is set and
// the caller must add `*separator` and `*right_page` to the level above.
bool MdxTree::InsertBelow(std::uint32_t page, std::size_t depth, std::string_view key,
                          std::uint32_t recno, bool* split, std::string* separator,
                          std::uint32_t* right_page, std::string* error) {
  *split = false;
  if (depth >= kMaxDepth) {
    *error = "tag " + tag_->name + ": damaged tree (too deep)";
    return false;
  }
  std::uint32_t count = 0;
  bool branch = false;
  std::string* block = cache_->Get(page, error);
  if (block == nullptr) return false;
  PrefetchBlock(*block);
  if (!NodeShape(*block, tag_->item_length, &count, &branch) || (!branch && count > tag_->max_keys)) {
    *error = "tag " + tag_->name + ": damaged block at page " + std::to_string(page);
    return false;
  }
  const std::size_t item = tag_->item_length, klen = tag_->key_length;
  // Reads through `block` by reference, so it follows when after_new fetches the block again.
  auto key_at = [&](std::size_t i) { return std::string_view(*block).substr(12 + i * item, klen); };
  if (!branch) {
    // First entry after (key, recno), by binary search over the raw block;
    // appends in key order go after the last entry and skip the search.
    std::size_t lo = 0, hi = count;
    if (count > 0) {
      const int c = Compare(key_at(count - 1), key);
      if (c < 0 || (c == 0 && Get32(*block, 8 + (count - 1) * item) <= recno)) lo = count;
    }
    while (lo < hi) {
      std::size_t mid = (lo + hi) / 2;
      int c = Compare(key_at(mid), key);
      if (c > 0 || (c == 0 && Get32(*block, 8 + mid * item) > recno)) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    if (count < Capacity(false)) {
      // Room in the leaf: shift the later entries and write in place.
      char* base = block->data() + 8;
      std::memmove(base + (lo + 1) * item, base + lo * item, (count - lo) * item);
      std::memset(base + lo * item, 0, item);
      Put32(block, 8 + lo * item, recno);
      block->replace(12 + lo * item, klen, key);
      Put32(block, 0, count + 1);
      std::size_t after = 8 + (count + 1) * item;
      // NodeShape takes a non-zero word here for a branch's right-most child, so a leaf must end
      // in zeros if the block has room for them.
      if (after + 4 <= block->size()) Put32(block, after, 0);
      cache_->MarkDirty(page);
      return true;
    }
    *split = true;
    return SplitFullLeaf(page, lo, key, recno, separator, right_page, error);
  }
  // Skip the separators below the key by binary search (all of them at
  // once when the key is past the last), then decide among those equal to it.
  std::size_t i = 0, hi = count;
  if (count > 0 && Compare(key_at(count - 1), key) < 0) i = count;
  while (i < hi) {
    std::size_t mid = i + (hi - i) / 2;
    if (Compare(key_at(mid), key) >= 0) {
      hi = mid;
    } else {
      i = mid + 1;
    }
  }
  // Equal keys may run on over several children: the new entry goes into
  // the first whose last entry comes after it. Those last entries rise
  // from child to child, so a binary search over the equal separators
  // finds it; a child emptied by removals breaks the rise, and the search
  // then goes child by child.
  std::size_t equal_end = i, past = count;
  // Finds the end of the run of equal separators. With separators 5, 7, 7, 9 and key 7, i is 1 and
  // equal_end becomes 3: children 1 and 2 are tested, and child 3 takes the entry if neither ends
  // after it.
  while (equal_end < past) {
    const std::size_t mid = equal_end + (past - equal_end) / 2;
    if (Compare(key_at(mid), key) > 0) {
      past = mid;
    } else {
      equal_end = mid + 1;
    }
  }
  // Tells whether child `c` ends after the new entry. LastEntry may evict this page, so `block` is
  // fetched again before anything else reads from it.
  auto after_new = [&](std::size_t c, bool* empty, bool* after) {
    std::string last_key;
    std::uint32_t last_recno = 0;
    bool found = false;
    if (!LastEntry(Get32(*block, 8 + c * item), depth + 1, &found, &last_key, &last_recno, error)) return false;
    block = cache_->Get(page, error);
    if (block == nullptr) return false;
    *empty = !found;
    const int d = found ? Compare(last_key, key) : 0;
    *after = found && (d > 0 || (d == 0 && last_recno > recno));
    return true;
  };
  std::size_t lo = i, top = equal_end;
  bool linear = false;
  while (lo < top && !linear) {
    const std::size_t mid = lo + (top - lo) / 2;
    bool empty = false, after = false;
    if (!after_new(mid, &empty, &after)) return false;
    if (empty) {
      linear = true;
    } else if (after) {
      top = mid;
    } else {
      lo = mid + 1;
    }
  }
  if (linear) {
    // Starts over from `i`, because an empty child does not tell which way to search; empty
    // children are passed over.
    for (lo = i; lo < equal_end; ++lo) {
      bool empty = false, after = false;
      if (!after_new(lo, &empty, &after)) return false;
      if (after) break;
    }
  }
  i = lo;
  std::uint32_t child = 0;
  child = Get32(*block, 8 + i * item);
  bool child_split = false;
  std::string child_separator;
  std::uint32_t child_right = 0;
  if (!InsertBelow(child, depth + 1, key, recno, &child_split, &child_separator, &child_right,
                   error)) {
    return false;
  }
  if (!child_split) return true;
  bool full = false;
  if (!RawBranchInsert(page, i, child_separator, child, child_right, &full, error)) return false;
  if (!full) return true;
  MdxNode node;
  if (!Load(page, &node, error)) return false;
  node.keys.insert(node.keys.begin() + static_cast<std::ptrdiff_t>(i), child_separator);
  node.pointers.insert(node.pointers.begin() + static_cast<std::ptrdiff_t>(i), child);
  if (i + 1 < node.pointers.size()) {
    node.pointers[i + 1] = child_right;
  } else {
    node.right = child_right;
  }
  if (node.size() > Capacity(true)) {
    *split = true;
    return Split(&node, separator, right_page, error);
  }
  return Store(node, error);
}

// Changed() runs before the descent, so a failure part way still counts as a change. No check for
// an equal key is made, even for a unique tag; Contains answers that question.
bool MdxTree::Insert(std::string_view key, std::uint32_t recno, std::string* error) {
  if (key.size() != tag_->key_length) {
    *error = "tag " + tag_->name + ": key of the wrong length";
    return false;
  }
  bool split = false;
  std::string separator;
  std::uint32_t right_page = 0;
  std::uint32_t old_root = tag_->root;
  Changed();
  if (!InsertBelow(old_root, 0, key, recno, &split, &separator, &right_page, error)) return false;
  // The old root stays on its page as the left child, and the new root starts with one separator
  // and two children. All leaves are now one level deeper, which is why the learned depth is
  // dropped.
  if (split) {
    MdxNode root;
    std::uint32_t page = 0;
    if (cache_->Allocate(&page, error) == nullptr) return false;
    root.page = page;
    root.branch = true;
    root.keys.push_back(separator);
    root.pointers.push_back(old_root);
    root.right = right_page;
    tag_->pages_used += static_cast<std::uint32_t>(block_bytes_ / kMdxPageBytes);
    tag_->root = page;
    leaf_depth_ = -1;
    if (!Store(root, error)) return false;
  }
  return true;
}

// An entry that is not there is no error: the return is true with `*removed` false, and the change
// counter stays as it was. Equal keys are searched one by one for `recno`.
bool MdxTree::Remove(std::string_view key, std::uint32_t recno, bool* removed,
                     std::string* error) {
  *removed = false;
  Cursor c;
  if (!Seek(&c, key, error)) return false;
  std::string k;
  std::uint32_t r = 0;
  while (c.on_entry) {
    if (!Read(c, &k, &r, error)) return false;
    if (Compare(k, key) != 0) return true;
    if (r == recno) break;
    if (!Next(&c, error)) return false;
  }
  if (!c.on_entry) return true;
  // An emptied leaf stays where it is, with no keys; walks step over it.
  MdxNode leaf;
  if (!Load(c.path.back().page, &leaf, error)) return false;
  std::size_t i = c.path.back().index;
  // Separators above are left alone: they need only be no lower than the keys to their left, which
  // a removal cannot break. The leaf's page is not given back either.
  leaf.keys.erase(leaf.keys.begin() + static_cast<std::ptrdiff_t>(i));
  leaf.pointers.erase(leaf.pointers.begin() + static_cast<std::ptrdiff_t>(i));
  Changed();
  *removed = true;
  return Store(leaf, error);
}

}  // namespace tabmend::xbase
