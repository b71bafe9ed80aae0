// Bytes a number field of a given width may hold, as we write them and as
// other programs leave them: right-aligned numbers with and without
// decimals, signs set apart from their digits, NUL or tab padding, numbers
// written from the left, more digits than an integer holds, overflow
// asterisks, and garbage. For comparing the ways numbers are read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tabmend::testing {

class NumberBytes {
 public:
  explicit NumberBytes(std::uint64_t seed) : seed_(seed) {}

  // `count` generated values of `width` bytes, after a fixed set of odd ones.
  std::vector<std::string> Make(int width, int count) {
    const std::size_t w = static_cast<std::size_t>(width);
    std::vector<std::string> out;
    using namespace std::string_literals;
    const std::string fixed[] = {""s,     "-"s,      "+"s,     "."s,     "-."s,    "- -5"s,   "--5"s,
                                 "1e5"s,  "12.3.4"s, "0.000"s, "-0"s,    "+0.0"s,  "-    5.00"s,
                                 "5."s,   ".5"s,     "-.05"s,  "12abc"s, "abc"s,   "\x01" "5"s,
                                 "+  7"s, "-\t5"s,   "- \0" "5"s};
    for (const std::string& f : fixed) out.push_back(Fit(f, w, Next() % 2 ? ' ' : '\0'));
    out.push_back(std::string(w, '*'));
    out.push_back(std::string(w, '\0'));
    for (int i = 0; i < count; ++i) out.push_back(Fit(Number(w), w, Pad()));
    return out;
  }

 private:
  std::uint64_t Next() {
    seed_ = seed_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return seed_ >> 33;
  }
  char Digit() { return static_cast<char>('0' + Next() % 10); }
  char Pad() {
    static const char kPads[] = {' ', ' ', ' ', '\0', '\t'};
    return kPads[Next() % sizeof kPads];
  }

  std::string Number(std::size_t width) {
    std::string t;
    switch (Next() % 4) {
      case 0: t = "-"; break;
      case 1: t = "+"; break;
      default: break;
    }
    if (!t.empty() && Next() % 3 == 0) t.append(1 + Next() % 4, ' ');
    // Up to the width and, now and then, past it: an integer of 19 or more
    // digits, or a field wider than any we write.
    const std::size_t digits = Next() % (Next() % 8 == 0 ? 40 : width + 1);
    const std::size_t leading_zeros = Next() % 4 == 0 ? Next() % 3 : 0;
    t.append(leading_zeros, '0');
    const std::size_t point = Next() % 2 ? Next() % (digits + 1) : digits + 1;
    for (std::size_t i = 0; i < digits; ++i) {
      if (i == point) t.push_back('.');
      t.push_back(Digit());
    }
    if (point == digits) t.push_back('.');
    if (Next() % 6 == 0) t.append(Next() % 3, '0');  // trailing zeros after the point or the digits
    if (Next() % 8 == 0) t.push_back("x -+.*e\x7f"[Next() % 8]);  // garbage after the number
    if (Next() % 20 == 0) t = std::string(1 + Next() % 3, "*x?"[Next() % 3]) + t;  // garbage before it
    return t;
  }

  // Right-aligned in `width`, padded with `pad` (left-aligned now and then,
  // as some programs write); cut on the right when too long.
  std::string Fit(std::string t, std::size_t width, char pad) {
    if (t.size() >= width) return t.substr(0, width);
    if (Next() % 10 == 0) return t + std::string(width - t.size(), ' ');
    return std::string(width - t.size(), pad) + t;
  }

  std::uint64_t seed_;
};

}  // namespace tabmend::testing
