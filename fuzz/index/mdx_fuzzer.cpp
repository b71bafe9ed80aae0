// Arbitrary bytes as an .mdx file of a small fixed table: open it, walk
// every tag, seek in it, and change a few keys. Any input must end in a
// clean answer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "index/fixed_table.h"
#include "xbase/index/mdx_index.h"

namespace {

using Records = tabmend::fuzz::FixedRecords;
const auto& Row = tabmend::fuzz::FixedRow;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Records records;
  auto index = tabmend::fuzz::OpenFixedIndex(data, size, "mdx-fuzz", &records, false);
  if (index == nullptr) return 0;
  for (std::size_t t = 0; t < index->tag_count(); ++t) {
    tabmend::xbase::IndexTag* tag = index->tag(t);
    std::uint32_t r = 0;
    int steps = 0;
    for (auto s = tag->First(&r); s == tabmend::xbase::OrderStep::kRecord && steps < 100000; s = tag->Next(r, &r)) ++steps;
    if (tag->Seek("N3", &r) == tabmend::xbase::OrderStep::kRecord) tag->SeekNext("N3", r, &r);
    tag->Seek("12.25", &r);
    tag->Seek("20240728", &r);
  }
  records.rows.push_back(Row(31));
  index->Appended(31, records.rows.back());
  index->Changed(31, records.rows.back(), Row(7));
  index->Flush();
  return 0;
}
