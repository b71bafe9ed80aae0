#include "xbase/index/key_run.h"

#include <algorithm>
#include <cstring>

namespace tabmend::xbase {

void KeyRun::Reserve(std::size_t n) {
  data_.reserve(n * stride());
  order_.reserve(n);
}

void KeyRun::Add(std::string_view key, std::uint32_t recno) {
  order_.push_back(static_cast<std::uint32_t>(order_.size()));
  data_.insert(data_.end(), key.begin(), key.end());
  for (int i = 0; i < 4; ++i) data_.push_back(static_cast<char>(recno >> (8 * i)));
}

std::uint32_t KeyRun::recno(std::size_t i) const {
  const unsigned char* p =
      reinterpret_cast<const unsigned char*>(data_.data() + order_[i] * stride() + key_length_);
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void KeyRun::Sort(KeyType type, bool descending) {
  const char* base = data_.data();
  const std::size_t len = key_length_, step = stride();
  // Items were added in record order, so the item index breaks ties by
  // record number; stable_sort keeps that order among equal keys.
  if (type == KeyType::kChar && !descending) {
    std::stable_sort(order_.begin(), order_.end(), [base, len, step](std::uint32_t a, std::uint32_t b) {
      return std::memcmp(base + a * step, base + b * step, len) < 0;
    });
    return;
  }
  std::stable_sort(order_.begin(), order_.end(),
                   [base, len, step, type, descending](std::uint32_t a, std::uint32_t b) {
                     int c = CompareKeys(type, std::string_view(base + a * step, len),
                                         std::string_view(base + b * step, len));
                     return descending ? c > 0 : c < 0;
                   });
}

void KeyRun::KeepFirstOfEachKey(KeyType type) {
  std::size_t out = 0;
  for (std::size_t i = 0; i < order_.size(); ++i) {
    if (out > 0 && CompareKeys(type, key(out - 1), key(i)) == 0) continue;
    order_[out++] = order_[i];
  }
  order_.resize(out);
}

}  // namespace tabmend::xbase
