// One B-tree node of an .mdx tag, decoded from its block. Entries are a
// 4-byte pointer (record number in a leaf, page in a branch) and the key;
// a branch also has a right-most child after its last entry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tabmend::xbase {

struct MdxNode {
  std::uint32_t page = 0;
  std::uint32_t link = 0;  // bytes 4-7, kept as found
  bool branch = false;
  std::vector<std::uint32_t> pointers;
  std::vector<std::string> keys;
  std::uint32_t right = 0;  // branch only

  std::size_t size() const { return keys.size(); }
  // Child `i` of a branch, 0 <= i <= size().
  std::uint32_t Child(std::size_t i) const { return i < pointers.size() ? pointers[i] : right; }
};

// Entry count of a raw block, and whether it is a branch; false when the
// count cannot fit the block.
bool NodeShape(std::string_view block, std::uint16_t item_length, std::uint32_t* count,
               bool* branch);
bool DecodeNode(std::string_view block, std::uint32_t page, std::uint16_t key_length,
                std::uint16_t item_length, MdxNode* node);
void EncodeNode(const MdxNode& node, std::uint16_t item_length, std::string* block);

}  // namespace tabmend::xbase
