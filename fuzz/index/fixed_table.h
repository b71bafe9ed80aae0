// The small fixed table that the index fuzz targets read their .mdx files
// against: 30 records of four fields, every fifth one deleted. The seed
// corpus fuzz/index/corpus/seed.mdx is an index of it.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/os.h"
#include "xbase/index/mdx_index.h"
#include "xbase/table/field_desc.h"
#include "xbase/table/record_source.h"

namespace tabmend::fuzz {

class FixedRecords final : public xbase::RecordSource {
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

inline const std::vector<xbase::FieldDesc>& FixedFields() {
  static const std::vector<xbase::FieldDesc> fields = {
      {"NAME", 'C', 10, 0, 1}, {"AMOUNT", 'N', 8, 2, 11}, {"BORN", 'D', 8, 0, 19}, {"CODE", 'C', 3, 0, 27}};
  return fields;
}

// Record `i` (from 1) of the table.
inline std::string FixedRow(int i) {
  std::string name = "N" + std::to_string(i * 37 % 101);
  name.resize(10, ' ');
  std::string amount = std::to_string(i % 50) + ".25";
  amount = std::string(8 - amount.size(), ' ') + amount;
  return std::string(i % 5 == 0 ? "*" : " ") + name + amount + "20240728" + "ABC";
}

// Writes the fuzzer's bytes as an .mdx file of this process (`name` tells
// the targets' files apart), fills `records` with the table's 30 records and
// opens the file against them; null when it does not open.
inline std::unique_ptr<xbase::MdxIndex> OpenFixedIndex(const std::uint8_t* data, std::size_t size,
                                                       const char* name, FixedRecords* records,
                                                       bool read_only) {
  platform::Os& os = platform::SystemOs();
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("tabmend-" + std::string(name) + "-" + std::to_string(getpid()) + ".mdx"))
                               .string();
  {
    auto file = os.OpenFile(path, platform::OpenMode::kCreate, platform::Share::kAll, nullptr);
    if (file == nullptr || !file->WriteAt(0, data, size)) return nullptr;
  }
  for (int i = 1; i <= 30; ++i) records->rows.push_back(FixedRow(i));
  int code = 0;
  std::string error;
  return xbase::MdxIndex::Open(os, path, FixedFields(), records, read_only, &code, &error);
}

}  // namespace tabmend::fuzz
