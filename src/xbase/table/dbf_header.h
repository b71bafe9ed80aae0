// The .dbf file header and field descriptors: reading what dBASE III and IV
// (and programs that write their layout) put there, and writing the dBASE IV
// form. Reading is tolerant where real files differ (terminator, header
// padding, garbage in reserved bytes) and strict where a wrong value would
// make the records unreadable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/table/field_desc.h"

namespace tabmend::xbase {

inline constexpr std::size_t kFileHeaderSize = 32;
inline constexpr std::size_t kDescriptorSize = 32;
inline constexpr std::uint32_t kMaxRecordLength = 4000;  // dBASE III and IV
inline constexpr std::size_t kMaxFields = 255;
inline constexpr char kEndOfFile = 0x1A;
inline constexpr char kDescriptorEnd = 0x0D;
inline constexpr char kActive = ' ';
inline constexpr char kDeleted = '*';

enum class MemoLayout { kNone, kDbase3, kDbase4 };

// Offsets of the header fields that change while a table is open.
inline constexpr std::size_t kVersionOffset = 0;
inline constexpr std::size_t kDateOffset = 1;
inline constexpr std::size_t kCountOffset = 4;
inline constexpr std::size_t kProductionIndexOffset = 28;
inline constexpr std::size_t kDescriptorIndexFlagOffset = 31;

struct DbfHeader {
  std::uint8_t version = 0x03;
  std::uint8_t year = 0, month = 0, day = 0;  // as stored (year - 1900 or year mod 100)
  std::uint32_t record_count = 0;             // as stored
  std::uint16_t header_length = 0;
  std::uint16_t record_length = 0;
  bool production_index = false;
  std::uint8_t language_driver = 0;
  std::vector<FieldDesc> fields;
  std::vector<bool> field_tagged;  // descriptor byte 31, one per field
};

// Which memo layout a version byte announces, and whether the engine takes
// the byte at all (dBASE 7 and other engines' formats are refused).
bool VersionAccepted(std::uint8_t version, MemoLayout* memo);

// Parses the first bytes of a file (at least the header length, or all of
// it when shorter). False with a reason for anything the engine cannot use.
bool ParseDbfHeader(std::string_view bytes, DbfHeader* out, std::string* reason);

// The header length a descriptor count needs (dBASE IV: no padding after 0x0D).
inline std::uint16_t HeaderLengthFor(std::size_t fields) {
  return static_cast<std::uint16_t>(kFileHeaderSize + kDescriptorSize * fields + 1);
}

// The whole header area, `header_length` bytes, in dBASE IV form.
std::string FormatDbfHeader(const DbfHeader& header);
// Bytes 0..11: version, date, count, header length, record length.
inline constexpr std::size_t kHeaderPrefixSize = 12;
void FormatHeaderPrefix(const DbfHeader& header, char (&out)[kHeaderPrefixSize]);

}  // namespace tabmend::xbase
