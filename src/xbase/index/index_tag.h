// One tag of an open .mdx index: its compiled key and FOR expressions, its
// tree, and a position for walking the table in tag order (the table reads
// it as its RecordOrder).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/index/key_expression.h"
#include "xbase/index/mdx_tree.h"
#include "xbase/table/record_order.h"
#include "xbase/table/record_source.h"

namespace tabmend::xbase {

class MdxIndex;

class IndexTag final : public RecordOrder {
 public:
  IndexTag(MdxIndex* index, std::unique_ptr<MdxTagHeader> header,
           std::unique_ptr<KeyExpression> key, std::unique_ptr<KeyExpression> filter,
           BlockCache* cache, std::uint32_t block_bytes);

  const std::string& name() const { return header_->name; }
  KeyType type() const { return header_->type; }
  int key_length() const { return header_->key_length; }
  bool unique() const { return header_->unique; }
  bool descending() const { return header_->descending; }
  const std::string& expression() const { return header_->expression; }
  const std::string& filter() const { return header_->filter; }
  MdxIndex* index() const { return index_; }

  // The stored key of a record; false (and no key) when its FOR condition
  // leaves the record out of the tag.
  bool KeyOf(std::string_view record, std::uint32_t recno, std::string* key) const;

  // Positions on the first entry whose key begins with `text` (numeric and
  // date tags: whose key equals the converted text). kEnd when there is none.
  OrderStep Seek(std::string_view text, std::uint32_t* recno);
  // The entry after the current one, when its key still begins with `text`.
  OrderStep SeekNext(std::string_view text, std::uint32_t current, std::uint32_t* recno);

  OrderStep First(std::uint32_t* recno) override;
  OrderStep Next(std::uint32_t current, std::uint32_t* recno) override;

  // Every entry in tag order.
  bool Walk(std::vector<std::pair<std::string, std::uint32_t>>* entries, std::string* error);

  MdxTree& tree() { return tree_; }
  MdxTagHeader& header() { return *header_; }

 private:
  OrderStep Fail(const std::string& error);
  OrderStep Current(std::uint32_t* recno);
  // Puts the cursor back on `current` after the tree changed under it.
  bool Reposition(std::uint32_t current, std::string* error);

  MdxIndex* index_;
  std::unique_ptr<MdxTagHeader> header_;
  std::unique_ptr<KeyExpression> key_;
  std::unique_ptr<KeyExpression> filter_;
  MdxTree tree_;
  MdxTree::Cursor cursor_;
  std::string cursor_key_;
  std::uint32_t cursor_recno_ = 0;
};

}  // namespace tabmend::xbase
