// Arbitrary bytes as an .mdx file of a small fixed table: open it, walk
// every tag, seek in it, and change a few keys. Any input must end in a
// clean answer.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os.h"
#include "xbase/index/mdx_index.h"

namespace {

using tabmend::xbase::FieldDesc;

class Records final : public tabmend::xbase::RecordSource {
 public:
  std::vector<std::string> rows;
  std::uint32_t RecordCount() override { return static_cast<std::uint32_t>(rows.size()); }
  bool ReadRecord(std::uint32_t recno, std::string* record, std::string* error) override {
    if (recno < 1 || recno > rows.size()) {
      *error = "no such record";
      return false;
    }
    *record = rows[recno - 1];
    return true;
  }
};

const std::vector<FieldDesc>& Fields() {
  static const std::vector<FieldDesc> fields = {
      {"NAME", 'C', 10, 0, 1}, {"AMOUNT", 'N', 8, 2, 11}, {"BORN", 'D', 8, 0, 19}, {"CODE", 'C', 3, 0, 27}};
  return fields;
}

std::string Row(int i) {
  std::string name = "N" + std::to_string(i * 37 % 101);
  name.resize(10, ' ');
  std::string amount = std::to_string(i % 50) + ".25";
  amount = std::string(8 - amount.size(), ' ') + amount;
  return std::string(i % 5 == 0 ? "*" : " ") + name + amount + "20240728" + "ABC";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tabmend::platform::Os& os = tabmend::platform::SystemOs();
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("tabmend-mdx-fuzz-" + std::to_string(getpid()) + ".mdx")).string();
  {
    auto file = os.OpenFile(path, tabmend::platform::OpenMode::kCreate, tabmend::platform::Share::kAll, nullptr);
    if (file == nullptr || !file->WriteAt(0, data, size)) return 0;
  }
  Records records;
  for (int i = 1; i <= 30; ++i) records.rows.push_back(Row(i));
  int code = 0;
  std::string error;
  auto index = tabmend::xbase::MdxIndex::Open(os, path, Fields(), &records, false, &code, &error);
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
