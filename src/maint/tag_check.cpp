/*
 * Compares the entries an index tag holds with the keys its records give, and words each kind of
 * difference as one sentence. The entries are first tested in the order the walk gives them, then
 * both lists are sorted alike and stepped through side by side. An empty result means that no
 * difference was found.
 */
#include "maint/tag_check.h"

#include <algorithm>

namespace tabmend::maint {

namespace {

std::string Number(std::uint64_t n) { return std::to_string(n); }

}  // namespace

std::vector<std::string> CheckTag(xbase::IndexTag& tag, TagEntries expected) {
  std::vector<std::string> wrong;
  const std::string name = "tag " + tag.name();
  TagEntries entries;
  std::string error;
  // After a failed walk the entries may be incomplete, and comparing them would report keys as
  // missing that are not.
  if (!tag.Walk(&entries, &error)) {
    wrong.push_back(name + " cannot be walked: " + error);
    return wrong;
  }
  const xbase::MdxTree& tree = tag.tree();
  for (std::size_t i = 1; i < entries.size(); ++i) {
    const int order = tree.Compare(entries[i - 1].first, entries[i].first);
    if (order > 0) {
      wrong.push_back(name + " is out of order: the entry of record " +
                      Number(entries[i].second) + " stands after that of record " +
                      Number(entries[i - 1].second));
      break;
    }
    // Equal keys are a fault only in a unique tag; elsewhere they pass, whatever the order of
    // their record numbers.
    if (order == 0 && tag.unique()) {
      wrong.push_back(name + " is unique but holds records " + Number(entries[i - 1].second) +
                      " and " + Number(entries[i].second) + " under one key");
      break;
    }
  }

  // Key first, then record number: ("A", 7), ("A", 9), ("B", 2). Both lists need this same order
  // for the stepping below.
  auto before = [&tree](const auto& a, const auto& b) {
    const int order = tree.Compare(a.first, b.first);
    return order != 0 ? order < 0 : a.second < b.second;
  };
  auto same_key = [&tree](const auto& a, const auto& b) { return tree.Compare(a.first, b.first) == 0; };
  std::stable_sort(expected.begin(), expected.end(), before);
  std::sort(entries.begin(), entries.end(), before);

  std::vector<std::uint32_t> missing, stray;
  if (tag.unique()) {
    // One entry per key, for any record that has the key.
    std::size_t e = 0;
    for (std::size_t i = 0; i < expected.size();) {
      // [i, end) spans the records that share one key.
      std::size_t end = i;
      while (end < expected.size() && same_key(expected[i], expected[end])) ++end;
      // An equal key with a lower record number is also `before`, hence the second test.
      while (e < entries.size() && before(entries[e], expected[i]) && !same_key(entries[e], expected[i])) {
        stray.push_back(entries[e++].second);
      }
      if (e < entries.size() && same_key(entries[e], expected[i])) {
        // If records 3 and 8 share a key, an entry for either will do; one for record 5 is stray.
        const bool holder = std::any_of(expected.begin() + static_cast<std::ptrdiff_t>(i),
                                        expected.begin() + static_cast<std::ptrdiff_t>(end),
                                        [&](const auto& x) { return x.second == entries[e].second; });
        if (!holder) stray.push_back(entries[e].second);
        ++e;
      } else {
        missing.push_back(expected[i].second);
      }
      i = end;
    }
    while (e < entries.size()) stray.push_back(entries[e++].second);
  } else {
    // A right key under a wrong record number counts twice: expected ("B", 2) against entry ("B",
    // 3) gives 2 as missing and 3 as stray.
    std::size_t a = 0, b = 0;
    while (a < expected.size() || b < entries.size()) {
      if (b == entries.size() || (a < expected.size() && before(expected[a], entries[b]))) {
        missing.push_back(expected[a++].second);
      } else if (a == expected.size() || before(entries[b], expected[a])) {
        stray.push_back(entries[b++].second);
      } else {
        ++a;
        ++b;
      }
    }
  }
  // Needs a non-empty list. Numbers arrive in key order, so sorting puts the lowest first: 9, 4, 6
  // gives "4 and 2 more".
  auto some = [](std::vector<std::uint32_t> recnos) {
    std::sort(recnos.begin(), recnos.end());
    std::string text = Number(recnos[0]);
    if (recnos.size() > 1) text += " and " + Number(recnos.size() - 1) + " more";
    return text;
  };
  if (!missing.empty()) {
    wrong.push_back(name + " lacks the key of record " + some(missing));
  }
  if (!stray.empty()) {
    wrong.push_back(name + " holds a key that no record gives, for record " + some(stray));
  }
  return wrong;
}

}  // namespace tabmend::maint
