// One field of a table as its header describes it, and where its bytes lie
// in a record. Shared by the table, the memo reader and the index keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tabmend::xbase {

struct FieldDesc {
  std::string name;         // upper case as stored, at most 10 characters
  char type = 'C';          // C, N, F, D, L, M (others as read)
  std::uint8_t length = 0;  // bytes in the record
  std::uint8_t decimals = 0;
  std::uint32_t offset = 0;  // from the start of the record; byte 0 is the deletion flag

  std::string_view Bytes(std::string_view record) const {
    return record.substr(offset, length);
  }
};

}  // namespace tabmend::xbase
