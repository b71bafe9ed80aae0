/*
 * Builds the keys of one tag from records and steps through its tree in key order. First, Next and
 * Seek move cursor_, then Current() copies the entry under it into cursor_key_ and cursor_recno_.
 * The next step uses that copy to tell whether the cursor still stands on the caller's record or
 * must be placed anew. A tree error goes through Fail(), which drops the position and reports to
 * the index.
 */
#include "xbase/index/index_tag.h"

#include "xbase/index/mdx_index.h"

namespace tabmend::xbase {

IndexTag::IndexTag(MdxIndex* index, std::unique_ptr<MdxTagHeader> header,
                   std::unique_ptr<KeyExpression> key, std::unique_ptr<KeyExpression> filter,
                   BlockCache* cache, std::uint32_t block_bytes)
    : index_(index), header_(std::move(header)), key_(std::move(key)), filter_(std::move(filter)),
      tree_(cache, header_.get(), block_bytes) {}

bool IndexTag::KeyOf(std::string_view record, std::uint32_t recno, std::string* key) const {
  if (filter_ != nullptr && !filter_->Evaluate(record, recno).logical) return false;
  // Date keys have no direct form and take the general way below. The resize pads or cuts to
  // key_length as MakeKey does, so both ways store the same bytes.
  if (header_->type != KeyType::kDate &&
      key_->BuildDirect(record, header_->type == KeyType::kNumber, key)) {
    key->resize(static_cast<std::size_t>(header_->key_length), header_->type == KeyType::kChar ? ' ' : '\0');
    return true;
  }
  return MakeKey(key_->Evaluate(record, recno), header_->type, header_->key_length,
                 key_->numeric_precision(), key);
}

OrderStep IndexTag::Fail(const std::string& error) {
  cursor_ = MdxTree::Cursor();
  // With the key empty, a later Reposition() builds one from the record instead of reusing this
  // position.
  cursor_key_.clear();
  cursor_recno_ = 0;
  index_->SetError(e4index, error);
  return OrderStep::kError;
}

OrderStep IndexTag::Current(std::uint32_t* recno) {
  if (!cursor_.on_entry) {
    cursor_key_.clear();
    cursor_recno_ = 0;
    return OrderStep::kEnd;
  }
  std::string error;
  if (!tree_.Read(cursor_, &cursor_key_, &cursor_recno_, &error)) return Fail(error);
  *recno = cursor_recno_;
  return OrderStep::kRecord;
}

bool IndexTag::Reposition(std::uint32_t current, std::string* error) {
  std::string key;
  // The remembered key is the one the entry was read with, so it still finds the place if the
  // record's fields have changed since.
  if (current == cursor_recno_ && !cursor_key_.empty()) {
    key = cursor_key_;
  } else {
    // The table moved by other means: find its record's own key.
    RecordSource* source = index_->source();
    std::string record;
    if (source == nullptr || !source->ReadRecord(current, &record, error)) {
      if (error->empty()) *error = "tag " + name() + ": the table is not attached";
      return false;
    }
    MakeKey(key_->Evaluate(record, current), header_->type, header_->key_length,
            key_->numeric_precision(), &key);
  }
  return tree_.SeekAfter(&cursor_, key, current, error);
}

OrderStep IndexTag::First(std::uint32_t* recno) {
  std::string error;
  if (!tree_.First(&cursor_, &error)) return Fail(error);
  return Current(recno);
}

OrderStep IndexTag::Next(std::uint32_t current, std::uint32_t* recno) {
  std::string error;
  // The cursor can simply advance only if the tree is unchanged since it was set, it stands on an
  // entry, and that entry is the caller's record.
  bool stale = cursor_.generation != tree_.generation() || current != cursor_recno_ ||
               !cursor_.on_entry;
  if (stale) {
    // Reposition() already lands after `current`, so a further tree_.Next() here would skip an
    // entry.
    if (!Reposition(current, &error)) return Fail(error);
  } else if (!tree_.Next(&cursor_, &error)) {
    return Fail(error);
  }
  return Current(recno);
}

OrderStep IndexTag::Seek(std::string_view text, std::uint32_t* recno) {
  std::string key;
  if (!SeekKey(header_->type, text, header_->key_length, &key)) return OrderStep::kEnd;
  std::string error;
  if (!tree_.Seek(&cursor_, key, &error)) return Fail(error);
  OrderStep step = Current(recno);
  if (step != OrderStep::kRecord) return step;
  // The tree may stop at a key that does not match. Only the sought length is compared, so "AB"
  // accepts "ABLE"; number and date keys have full length and must match whole. On kEnd the cursor
  // and *recno stay at the entry found.
  if (tree_.Compare(std::string_view(cursor_key_).substr(0, key.size()), key) != 0) {
    return OrderStep::kEnd;
  }
  return step;
}

OrderStep IndexTag::SeekNext(std::string_view text, std::uint32_t current, std::uint32_t* recno) {
  std::string key;
  if (!SeekKey(header_->type, text, header_->key_length, &key)) return OrderStep::kEnd;
  // The step is taken before the key is checked, so the cursor has moved on even when the result
  // is kEnd.
  OrderStep step = Next(current, recno);
  if (step != OrderStep::kRecord) return step;
  if (tree_.Compare(std::string_view(cursor_key_).substr(0, key.size()), key) != 0) {
    return OrderStep::kEnd;
  }
  return step;
}

bool IndexTag::Walk(std::vector<std::pair<std::string, std::uint32_t>>* entries,
                    std::string* error) {
  entries->clear();
  // A cursor of its own leaves the tag's current position alone. After a failure `entries` holds
  // what was read so far.
  MdxTree::Cursor c;
  if (!tree_.First(&c, error)) return false;
  while (c.on_entry) {
    std::string key;
    std::uint32_t recno = 0;
    if (!tree_.Read(c, &key, &recno, error)) return false;
    entries->emplace_back(std::move(key), recno);
    if (!tree_.Next(&c, error)) return false;
  }
  return true;
}

}  // namespace tabmend::xbase
