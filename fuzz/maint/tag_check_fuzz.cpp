// Arbitrary bytes as the .mdx of a small fixed table, each tag compared with
// the keys of the records as the installation check does: any input must
// end in a list of findings, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "index/fixed_table.h"
#include "maint/tag_check.h"
#include "xbase/index/mdx_index.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tabmend::fuzz::FixedRecords records;
  auto index = tabmend::fuzz::OpenFixedIndex(data, size, "tag-check-fuzz", &records, true);
  if (index == nullptr) return 0;
  for (std::size_t t = 0; t < index->tag_count(); ++t) {
    tabmend::xbase::IndexTag* tag = index->tag(t);
    tabmend::maint::TagEntries expected;
    std::string key;
    for (std::uint32_t r = 1; r <= records.rows.size(); ++r) {
      if (tag->KeyOf(records.rows[r - 1], r, &key)) expected.emplace_back(key, r);
    }
    tabmend::maint::CheckTag(*tag, std::move(expected));
  }
  return 0;
}
