// The B-tree of one .mdx tag: walking in tag order, seeking, inserting and
// removing keys. Equal keys are kept in record-number order. A damaged tree
// (a page outside the file, a loop, leaves at different depths) gives an
// error, never a crash or an endless walk.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/index/block_cache.h"
#include "xbase/index/key_encoding.h"
#include "xbase/index/mdx_layout.h"
#include "xbase/index/mdx_node.h"

namespace tabmend::xbase {

class MdxTree {
 public:
  // A position on one leaf entry, with the path that leads to it.
  struct Cursor {
    struct Level {
      std::uint32_t page;
      std::uint32_t index;
    };
    std::vector<Level> path;
    bool on_entry = false;
    std::uint64_t generation = 0;
    std::uint64_t leaf_visits = 0;
  };

  MdxTree(BlockCache* cache, MdxTagHeader* tag, std::uint32_t block_bytes);

  // Tag-order comparison of two stored keys (descending tags reversed).
  // Character keys, the common case, compare here without the call.
  int Compare(std::string_view a, std::string_view b) const {
    int r = 0;
    if (tag_->type == KeyType::kChar) {
      const std::size_t n = a.size() < b.size() ? a.size() : b.size();
      const int m = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
      r = m != 0 ? (m < 0 ? -1 : 1) : (a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1));
    } else if (tag_->type == KeyType::kDate && a.size() == 8 && b.size() == 8) {
      const double x = DateOf(a), y = DateOf(b);
      r = x < y ? -1 : (x > y ? 1 : 0);
    } else {
      r = CompareKeys(tag_->type, a, b);
    }
    return tag_->descending ? -r : r;
  }

  // On the first entry; cursor->on_entry is false for an empty tag.
  bool First(Cursor* cursor, std::string* error);
  // On the first entry whose key, cut to the length of `key`, is not before
  // `key` in tag order.
  bool Seek(Cursor* cursor, std::string_view key, std::string* error);
  // On the first entry that comes after (key, recno).
  bool SeekAfter(Cursor* cursor, std::string_view key, std::uint32_t recno, std::string* error);
  bool Next(Cursor* cursor, std::string* error);
  bool Read(const Cursor& cursor, std::string* key, std::uint32_t* recno, std::string* error);

  // Levels from the root to the leaves (1: the root is a leaf).
  bool Depth(int* levels, std::string* error);

  bool Insert(std::string_view key, std::uint32_t recno, std::string* error);
  // `*removed` tells whether the entry was there.
  bool Remove(std::string_view key, std::uint32_t recno, bool* removed, std::string* error);
  // Whether some entry has exactly this key.
  bool Contains(std::string_view key, bool* found, std::string* error);

  void Attach(BlockCache* cache) { cache_ = cache; }
  // After the whole file was rewritten: forget what was known of the tree.
  void Reset() {
    ++generation_;
    leaf_depth_ = -1;
    header_dirty_ = false;
  }

  // Bumped by every change; cursors from an older generation are stale.
  std::uint64_t generation() const { return generation_; }
  bool header_dirty() const { return header_dirty_; }
  void clear_header_dirty() { header_dirty_ = false; }

 private:
  static constexpr std::size_t kMaxDepth = 16;

  // A date key's day, as DecodeDateKey gives it, without the call.
  static double DateOf(std::string_view key) {
    double d = 0;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&d, key.data(), sizeof d);
      return d != d ? 0.0 : d;
    }
    return DecodeDateKey(key);
  }

  bool Load(std::uint32_t page, MdxNode* node, std::string* error);
  bool Store(const MdxNode& node, std::string* error);
  bool Shape(std::uint32_t page, std::uint32_t* count, bool* branch, std::string* error);
  bool DescendLeftmost(Cursor* cursor, std::uint32_t page, std::string* error);
  bool Settle(Cursor* cursor, std::string* error);
  bool CheckLeafDepth(std::size_t depth, std::string* error);
  // The last entry below `page`, stepping back over emptied leaves.
  bool LastEntry(std::uint32_t page, std::size_t depth, bool* found, std::string* key,
                 std::uint32_t* recno, std::string* error);
  // Inserts below `page`; on a split, `*split` is set with the separator
  // for the left part (which stays at `page`) and the new right page.
  bool InsertBelow(std::uint32_t page, std::size_t depth, std::string_view key,
                   std::uint32_t recno, bool* split, std::string* separator,
                   std::uint32_t* right_page, std::string* error);
  bool Split(MdxNode* node, std::string* separator, std::uint32_t* right_page, std::string* error);
  std::size_t Capacity(bool branch) const;
  void Changed();
  // Node changes worked on the raw block, giving the bytes DecodeNode,
  // the change and EncodeNode would give, without a string per key.
  struct RawEntry {
    std::uint32_t pointer;
    const char* key;
  };
  // The entries of `block` (a copy kept in scratch_) into entries_.
  void RawEntries(std::string_view block, std::uint32_t count);
  void RawEncode(const RawEntry* entries, std::size_t n, std::uint32_t link, bool branch, std::uint32_t right,
                 std::string* block) const;
  bool SplitFullLeaf(std::uint32_t page, std::size_t lo, std::string_view key, std::uint32_t recno,
                     std::string* separator, std::uint32_t* right_page, std::string* error);
  // After a child split: the separator and the new right child go in at
  // `i`. False with `*full` when the branch must split (nothing changed).
  bool RawBranchInsert(std::uint32_t page, std::size_t i, std::string_view separator,
                       std::uint32_t child, std::uint32_t child_right, bool* full, std::string* error);

  BlockCache* cache_;
  MdxTagHeader* tag_;
  std::uint32_t block_bytes_;
  std::uint64_t generation_ = 1;
  int leaf_depth_ = -1;
  bool header_dirty_ = false;
  std::string scratch_;
  std::vector<RawEntry> entries_;
};

}  // namespace tabmend::xbase
