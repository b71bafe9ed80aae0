// Plain dBASE tables for index tests: read or write a .dbf with the standard
// library, and serve its records to an index. Only what the tests need; the
// real table lives in the engine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xbase/table/field_desc.h"
#include "xbase/table/record_source.h"

namespace tabmend::testing {

struct DbfFixture final : xbase::RecordSource {
  std::vector<xbase::FieldDesc> fields;
  std::vector<std::string> records;  // deletion flag first
  std::uint8_t language_driver = 0;

  // Fields given as {name, type, length, decimals}; offsets are filled in.
  void Define(const std::vector<xbase::FieldDesc>& defs);
  std::uint16_t RecordLength() const;
  // A record from one text per field (numbers right-aligned, others padded).
  std::string Make(const std::vector<std::string>& values, bool deleted = false) const;

  bool Read(const std::string& path);

  std::uint32_t RecordCount() override { return static_cast<std::uint32_t>(records.size()); }
  bool ReadRecord(std::uint32_t recno, std::string* record, std::string* error) override;
};

}  // namespace tabmend::testing
