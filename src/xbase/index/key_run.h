// The entries of one tag gathered for a rebuild: (key, record number) pairs
// packed side by side in one flat buffer, sorted in place in tag order with
// equal keys by record number. The sort moves the entries themselves (a
// merge sort that reads and writes the buffer front to back, or for short
// ascending character keys a radix sort on their bytes), so that its memory
// traffic stays sequential however large the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "xbase/index/key_encoding.h"

namespace tabmend::xbase {

class KeyRun {
 public:
  KeyRun(KeyType type, bool descending, int key_length);

  // Sets memory aside for `entries` entries.
  void Reserve(std::size_t entries);
  void Add(std::string_view key, std::uint32_t recno);
  void Sort();
  // Empties the run, keeping its memory for the next entries.
  void Clear();

  std::size_t size() const { return count_; }
  // Bytes the entries take; a sort needs as many again while it runs.
  std::size_t bytes() const { return data_.size(); }
  std::size_t stride() const { return stride_; }
  const char* data() const { return data_.data(); }
  std::string_view key(std::size_t i) const { return std::string_view(data_.data() + i * stride_, key_length_); }
  std::uint32_t recno(std::size_t i) const { return RecnoOf(data_.data() + i * stride_ + key_length_); }

  // Tag order of two packed entries of this run's shape: <0, 0, >0.
  int CompareEntries(const char* a, const char* b) const;
  // CompareEntries(a, b) < 0; ascending character entries compare as bytes.
  bool Less(const char* a, const char* b) const;
  // The record number stored after a packed key (big-endian, so that the
  // bytes of an ascending character entry compare as a whole).
  static std::uint32_t RecnoOf(const char* p);
  static void PutRecno(char* p, std::uint32_t recno);

 private:
  // Whether whole entries order as their bytes do.
  bool bytewise() const;
  KeyType type_;
  bool descending_;
  std::size_t key_length_;
  std::size_t stride_;
  std::size_t count_ = 0;
  bool in_record_order_ = true;  // every entry added after one of a lower record
  std::uint32_t last_recno_ = 0;
  std::vector<char> data_;
};

}  // namespace tabmend::xbase
