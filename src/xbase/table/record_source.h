// Where an index reads the records of its table when it builds its tags
// from the data alone (create, reindex, pack).
#pragma once

#include <cstdint>
#include <string>

namespace tabmend::xbase {

class RecordSource {
 public:
  virtual ~RecordSource() = default;
  virtual std::uint32_t RecordCount() = 0;
  // Record `recno` (from 1) with its deletion flag first.
  virtual bool ReadRecord(std::uint32_t recno, std::string* record, std::string* error) = 0;
};

}  // namespace tabmend::xbase
