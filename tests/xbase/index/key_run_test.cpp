#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "xbase/index/key_run.h"

namespace tabmend::xbase {
namespace {

using Entry = std::pair<std::string, std::uint32_t>;

// A run's order against a plain stable sort of the same entries by the
// documented rule: the key in tag order, equal keys by record number. The
// cases take each way a run can be sorted: short ascending character keys
// in record order and out of it, keys whose bytes mostly agree, keys too
// varied or too short for their bytes to be sorted on, runs too small to
// count, and descending keys.
TEST(KeyRun, SortsInTagOrderWithEqualKeysByRecord) {
  const struct {
    const char* what;
    bool descending;
    int key_length;
    std::size_t entries;
    std::string alphabet;   // the bytes keys are drawn from
    int varying;            // leading key bytes drawn; the rest are blanks (-1: every byte)
    bool shuffled;          // record numbers out of order
  } cases[] = {
      {"digits, in record order", false, 7, 20000, "0123456789", -1, false},
      {"many equal keys", false, 7, 20000, "ab", 3, false},
      {"records out of order", false, 7, 20000, "xyz", 4, true},
      {"bytes above 0x7F", false, 8, 20000, std::string("\x01\x7F\x80\xFF a", 6), -1, false},
      {"long keys, few bytes differ", false, 20, 20000, "0123456789", 4, false},
      {"long keys, every byte differs", false, 30, 20000, "abcdefghij", -1, false},
      {"keys shorter than a word", false, 3, 20000, "abcdef", -1, false},
      {"a small run", false, 7, 300, "0123456789", -1, true},
      {"descending", true, 7, 20000, "0123456789", 5, false},
  };
  for (const auto& c : cases) {
    std::mt19937 random(12345);
    std::vector<std::uint32_t> recnos(c.entries);
    for (std::size_t i = 0; i < recnos.size(); ++i) recnos[i] = static_cast<std::uint32_t>(i + 1) * 3;
    if (c.shuffled) std::shuffle(recnos.begin(), recnos.end(), random);
    std::vector<Entry> expected;
    KeyRun run(KeyType::kChar, c.descending, c.key_length);
    for (std::uint32_t recno : recnos) {
      std::string key(static_cast<std::size_t>(c.key_length), ' ');
      const int drawn = c.varying < 0 ? c.key_length : c.varying;
      for (int i = 0; i < drawn; ++i) key[static_cast<std::size_t>(i)] = c.alphabet[random() % c.alphabet.size()];
      run.Add(key, recno);
      expected.emplace_back(key, recno);
    }
    std::stable_sort(expected.begin(), expected.end(), [&](const Entry& a, const Entry& b) {
      int order = CompareKeys(KeyType::kChar, a.first, b.first);
      if (c.descending) order = -order;
      return order != 0 ? order < 0 : a.second < b.second;
    });
    run.Sort();
    ASSERT_EQ(run.size(), expected.size()) << c.what;
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (run.key(i) != expected[i].first || run.recno(i) != expected[i].second) ++wrong;
    }
    EXPECT_EQ(wrong, 0u) << c.what;
  }
}

}  // namespace
}  // namespace tabmend::xbase
