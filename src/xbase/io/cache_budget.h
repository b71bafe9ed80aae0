// The memory that the caches of one engine instance may hold together: the
// page caches of its open tables and the block caches of their indexes. A
// 32-bit process has 2 GB of address space at most, so the caches are
// bounded as a whole, not per file: ten tables with big indexes open at
// once share the same bytes that one alone could use.
//
// Fixed-size caches (a table's pages) are charged whatever is left; caches
// that grow (index blocks) take only what the budget still has, and give
// blocks back while the budget is over its limit.
#pragma once

#include <cstddef>

namespace tabmend::xbase {

inline constexpr std::size_t kCacheBudgetBytes = 64u << 20;

class CacheBudget {
 public:
  explicit CacheBudget(std::size_t limit_bytes = kCacheBudgetBytes) : limit_(limit_bytes) {}

  // Takes `bytes` when they fit under the limit; false (nothing taken) otherwise.
  bool Take(std::size_t bytes) {
    if (used_ + bytes > limit_) return false;
    Charge(bytes);
    return true;
  }
  // Takes `bytes` even past the limit.
  void Charge(std::size_t bytes) {
    used_ += bytes;
    if (used_ > peak_) peak_ = used_;
  }
  void Give(std::size_t bytes) { used_ = bytes > used_ ? 0 : used_ - bytes; }

  bool over() const { return used_ > limit_; }
  std::size_t used() const { return used_; }
  std::size_t peak() const { return peak_; }
  std::size_t limit() const { return limit_; }
  void set_limit(std::size_t bytes) { limit_ = bytes; }

 private:
  std::size_t limit_;
  std::size_t used_ = 0;
  std::size_t peak_ = 0;
};

}  // namespace tabmend::xbase
