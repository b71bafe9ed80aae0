// The entries of one tag gathered for a rebuild: (key, record number) pairs
// in one flat buffer, so that memory grows with the key bytes alone, sorted
// in tag order with equal keys by record number.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "xbase/index/key_encoding.h"

namespace tabmend::xbase {

class KeyRun {
 public:
  explicit KeyRun(int key_length) : key_length_(static_cast<std::size_t>(key_length)) {}

  void Reserve(std::size_t n);
  // Entries must come in ascending record order: that breaks ties.
  void Add(std::string_view key, std::uint32_t recno);
  void Sort(KeyType type, bool descending);
  // Keeps only the first entry (lowest record number) of each key.
  void KeepFirstOfEachKey(KeyType type);

  std::size_t size() const { return order_.size(); }
  std::string_view key(std::size_t i) const {
    return std::string_view(data_.data() + order_[i] * stride(), key_length_);
  }
  std::uint32_t recno(std::size_t i) const;

 private:
  std::size_t stride() const { return key_length_ + 4; }
  std::size_t key_length_;
  std::vector<char> data_;
  std::vector<std::uint32_t> order_;
};

}  // namespace tabmend::xbase
