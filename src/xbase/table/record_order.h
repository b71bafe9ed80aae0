// An order in which a table is walked other than record number: a selected
// index tag. The table asks it for the first record and for the record that
// follows the current one.
#pragma once

#include <cstdint>

namespace tabmend::xbase {

enum class OrderStep {
  kRecord,  // *recno is set
  kEnd,     // no (further) record
  kError,   // the order could not be read; the engine's error is set
};

class RecordOrder {
 public:
  virtual ~RecordOrder() = default;
  virtual OrderStep First(std::uint32_t* recno) = 0;
  // The record after `current` (the table's current record) in this order.
  virtual OrderStep Next(std::uint32_t current, std::uint32_t* recno) = 0;
};

}  // namespace tabmend::xbase
