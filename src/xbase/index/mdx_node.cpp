/*
 * Converts between a raw tree block and an MdxNode: entry count, link word, the entries from byte
 * 8 on, and for a branch one more pointer. NodeShape checks that the entries fit, which DecodeNode
 * relies on before it reads them.
 */
#include "xbase/index/mdx_node.h"

#include <algorithm>

#include "xbase/index/mdx_layout.h"

namespace tabmend::xbase {

bool NodeShape(std::string_view block, std::uint16_t item_length, std::uint32_t* count,
               bool* branch) {
  if (block.size() < 12 || item_length == 0) return false;
  std::uint32_t n = Get32(block, 0);
  if (n > (block.size() - 8) / item_length) return false;
  // A non-zero pointer right after the last entry marks a branch. A leaf must therefore keep those
  // four bytes zero, unless it fills the block so far that they are not there.
  std::size_t after = 8 + static_cast<std::size_t>(n) * item_length;
  *count = n;
  *branch = after + 4 <= block.size() && Get32(block, after) != 0;
  return true;
}

bool DecodeNode(std::string_view block, std::uint32_t page, std::uint16_t key_length,
                std::uint16_t item_length, MdxNode* node) {
  std::uint32_t n = 0;
  bool branch = false;
  if (!NodeShape(block, item_length, &n, &branch)) return false;
  node->page = page;
  node->link = Get32(block, 4);
  node->branch = branch;
  node->pointers.resize(n);
  node->keys.resize(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    std::size_t at = 8 + static_cast<std::size_t>(i) * item_length;
    node->pointers[i] = Get32(block, at);
    node->keys[i] = std::string(block.substr(at + 4, key_length));
  }
  node->right = branch ? Get32(block, 8 + static_cast<std::size_t>(n) * item_length) : 0;
  return true;
}

void EncodeNode(const MdxNode& node, std::uint16_t item_length, std::string* block) {
  // Clearing first keeps the word after a leaf's last entry zero. The entries must fit the block;
  // that is not checked here.
  std::fill(block->begin(), block->end(), '\0');
  Put32(block, 0, static_cast<std::uint32_t>(node.keys.size()));
  Put32(block, 4, node.link);
  for (std::size_t i = 0; i < node.keys.size(); ++i) {
    std::size_t at = 8 + i * item_length;
    Put32(block, at, node.pointers[i]);
    block->replace(at + 4, node.keys[i].size(), node.keys[i]);
  }
  if (node.branch) Put32(block, 8 + node.keys.size() * item_length, node.right);
}

}  // namespace tabmend::xbase
