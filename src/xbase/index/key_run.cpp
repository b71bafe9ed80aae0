#include "xbase/index/key_run.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace tabmend::xbase {

namespace {

std::uint64_t Word(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

std::uint64_t BigEndianWord(const char* p) {
  const std::uint64_t v = Word(p);
  if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(v);
  return v;
}

// Whole-entry byte order (ascending character keys, then record number),
// eight bytes at a time; the last word may overlap bytes already found
// equal. Entries are at least 8 bytes long.
struct BytesLess {
  std::size_t stride;
  bool operator()(const char* a, const char* b) const {
    std::size_t i = 0;
    for (; i + 8 <= stride; i += 8) {
      const std::uint64_t x = BigEndianWord(a + i), y = BigEndianWord(b + i);
      if (x != y) return x < y;
    }
    if (i == stride) return false;
    return BigEndianWord(a + stride - 8) < BigEndianWord(b + stride - 8);
  }
};

struct EntryLess {
  const KeyRun* run;
  bool operator()(const char* a, const char* b) const { return run->CompareEntries(a, b) < 0; }
};

// One entry moved without a call: eight bytes at a time, the last word
// overlapping (source and target never overlap).
inline void CopyEntry(char* to, const char* from, std::size_t stride) {
  if (stride < 8) {
    std::memcpy(to, from, stride);
    return;
  }
  for (std::size_t i = 0; i + 8 <= stride; i += 8) std::memcpy(to + i, from + i, 8);
  std::memcpy(to + stride - 8, from + stride - 8, 8);
}

// Bottom-up merge sort of `n` entries of `stride` bytes: short blocks by
// insertion, then merge passes between `data` and `aux`, each read and
// written front to back. Stable. Answers which buffer holds the result.
template <class Less>
char* MergeSort(char* data, char* aux, std::size_t n, std::size_t stride, Less less) {
  constexpr std::size_t kBlock = 16;
  std::vector<char> held(stride);
  for (std::size_t b = 0; b < n; b += kBlock) {
    const std::size_t e = std::min(n, b + kBlock);
    for (std::size_t i = b + 1; i < e; ++i) {
      char* at = data + i * stride;
      if (!less(at, at - stride)) continue;
      std::memcpy(held.data(), at, stride);
      std::size_t j = i;
      while (j > b && less(held.data(), data + (j - 1) * stride)) --j;
      std::memmove(data + (j + 1) * stride, data + j * stride, (i - j) * stride);
      std::memcpy(data + j * stride, held.data(), stride);
    }
  }
  char* src = data;
  char* dst = aux;
  for (std::size_t width = kBlock; width < n; width *= 2) {
    for (std::size_t lo = 0; lo < n; lo += 2 * width) {
      const std::size_t mid = std::min(n, lo + width), hi = std::min(n, lo + 2 * width);
      const char* l = src + lo * stride;
      const char* le = src + mid * stride;
      const char* r = le;
      const char* re = src + hi * stride;
      char* out = dst + lo * stride;
      if (r == re || !less(r, r - stride)) {  // already in order (appends in key order)
        std::memcpy(out, l, static_cast<std::size_t>(re - l));
        continue;
      }
      while (l != le && r != re) {
        if (less(r, l)) {
          CopyEntry(out, r, stride);
          r += stride;
        } else {
          CopyEntry(out, l, stride);
          l += stride;
        }
        out += stride;
      }
      std::memcpy(out, l, static_cast<std::size_t>(le - l));
      out += le - l;
      std::memcpy(out, r, static_cast<std::size_t>(re - r));
    }
    std::swap(src, dst);
  }
  return src;
}

// Least-significant-digit radix sort of `n` entries of `stride` bytes on
// their first `digits` bytes, for entries whose byte order is their order:
// one counting pass, then one stable distribution pass per byte, from the
// last byte to the first, between `data` and `aux`. A byte that every entry
// shares is passed over. Stable. Answers which buffer holds the result, or
// null, having moved nothing, when more than kMaxRadixPasses bytes differ
// (a merge sort is then cheaper).
constexpr std::size_t kMaxRadixDigits = 24;
constexpr std::size_t kMaxRadixPasses = 10;
// Below this many entries the counting costs more than it saves.
constexpr std::size_t kMinRadixEntries = 1024;

char* RadixSort(char* data, char* aux, std::size_t n, std::size_t stride, std::size_t digits) {
  std::vector<std::array<std::size_t, 256>> counts(digits);
  for (auto& c : counts) c.fill(0);
  for (const char* e = data; e != data + n * stride; e += stride) {
    const auto* u = reinterpret_cast<const unsigned char*>(e);
    for (std::size_t d = 0; d < digits; ++d) ++counts[d][u[d]];
  }
  std::vector<std::size_t> passes;
  for (std::size_t d = digits; d-- > 0;) {
    const auto& c = counts[d];
    if (std::find(c.begin(), c.end(), n) == c.end()) passes.push_back(d);
  }
  if (passes.size() > kMaxRadixPasses) return nullptr;
  char* src = data;
  char* dst = aux;
  for (const std::size_t d : passes) {
    std::array<std::size_t, 256> at;
    std::size_t sum = 0;
    for (std::size_t b = 0; b < 256; ++b) {
      at[b] = sum;
      sum += counts[d][b];
    }
    for (const char* e = src; e != src + n * stride; e += stride) {
      CopyEntry(dst + at[static_cast<unsigned char>(e[d])]++ * stride, e, stride);
    }
    std::swap(src, dst);
  }
  return src;
}

}  // namespace

KeyRun::KeyRun(KeyType type, bool descending, int key_length)
    : type_(type), descending_(descending), key_length_(static_cast<std::size_t>(key_length)),
      stride_(static_cast<std::size_t>(key_length) + 4) {}

std::uint32_t KeyRun::RecnoOf(const char* p) {
  const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<std::uint32_t>(u[0]) << 24 | static_cast<std::uint32_t>(u[1]) << 16 |
         static_cast<std::uint32_t>(u[2]) << 8 | static_cast<std::uint32_t>(u[3]);
}

void KeyRun::PutRecno(char* p, std::uint32_t recno) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(recno >> (24 - 8 * i));
}

void KeyRun::Reserve(std::size_t entries) { data_.reserve(entries * stride_); }

void KeyRun::Add(std::string_view key, std::uint32_t recno) {
  in_record_order_ = in_record_order_ && (count_ == 0 || recno > last_recno_);
  last_recno_ = recno;
  const std::size_t at = data_.size();
  data_.resize(at + stride_);
  std::memcpy(data_.data() + at, key.data(), std::min(key.size(), key_length_));
  PutRecno(data_.data() + at + key_length_, recno);
  ++count_;
}

bool KeyRun::bytewise() const { return type_ == KeyType::kChar && !descending_ && stride_ >= 8; }

bool KeyRun::Less(const char* a, const char* b) const {
  return bytewise() ? BytesLess{stride_}(a, b) : CompareEntries(a, b) < 0;
}

int KeyRun::CompareEntries(const char* a, const char* b) const {
  int c = CompareKeys(type_, std::string_view(a, key_length_), std::string_view(b, key_length_));
  if (descending_) c = -c;
  if (c != 0) return c;
  const std::uint32_t x = RecnoOf(a + key_length_), y = RecnoOf(b + key_length_);
  return x < y ? -1 : (x > y ? 1 : 0);
}

void KeyRun::Sort() {
  if (count_ < 2) return;
  std::vector<char> aux(data_.size());
  char* sorted = nullptr;
  if (bytewise()) {
    // Entries added in record order are already in order among equal keys,
    // so that a stable sort on the key bytes alone gives the whole order.
    const std::size_t digits = in_record_order_ ? key_length_ : stride_;
    if (count_ >= kMinRadixEntries && digits <= kMaxRadixDigits) {
      sorted = RadixSort(data_.data(), aux.data(), count_, stride_, digits);
    }
    if (sorted == nullptr) sorted = MergeSort(data_.data(), aux.data(), count_, stride_, BytesLess{stride_});
  } else {
    sorted = MergeSort(data_.data(), aux.data(), count_, stride_, EntryLess{this});
  }
  // Copied back rather than swapped: the run keeps the memory it reserved.
  if (sorted != data_.data()) std::memcpy(data_.data(), sorted, data_.size());
}

void KeyRun::Clear() {
  count_ = 0;
  in_record_order_ = true;
  data_.clear();
}

}  // namespace tabmend::xbase
