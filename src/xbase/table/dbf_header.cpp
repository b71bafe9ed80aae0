/*
 * Turns the first bytes of a .dbf into a DbfHeader and a DbfHeader back into bytes. Parsing checks
 * the fixed 32 bytes first, then walks the descriptors, adding up field lengths to place each
 * field in the record, and stops at the first thing it cannot accept with a reason. Formatting
 * trusts its input: the caller must have set header and record length to match the fields. The
 * 12-byte prefix is built separately and reused for the full header.
 */
#include "xbase/table/dbf_header.h"

#include <array>
#include <cstring>

#include "platform/ascii.h"
#include "platform/bytes.h"
#include "xbase/values/number_text.h"

namespace tabmend::xbase {

namespace {

struct VersionRow {
  std::uint8_t version;
  MemoLayout memo;
};

// dBASE III/IV layouts with 32-byte descriptors.
constexpr std::array kVersions{
    VersionRow{0x03, MemoLayout::kNone},    // III, IV or 5 without memo
    VersionRow{0x83, MemoLayout::kDbase3},  // III with memo
    VersionRow{0x8B, MemoLayout::kDbase4},  // IV with memo
    VersionRow{0x43, MemoLayout::kNone},    // IV SQL table
    VersionRow{0x63, MemoLayout::kNone},    // IV SQL system file
    VersionRow{0xCB, MemoLayout::kDbase4},  // IV SQL table with memo
    VersionRow{0x8E, MemoLayout::kDbase4},  // IV with SQL table, in some lists
};


}  // namespace

// `*memo` is written only on a match, so it must not be read after false.
bool VersionAccepted(std::uint8_t version, MemoLayout* memo) {
  for (const VersionRow& row : kVersions) {
    if (row.version == version) {
      *memo = row.memo;
      return true;
    }
  }
  return false;
}

// `*out` is reset and then filled step by step, so after false it holds whatever was read before
// the refusal.
bool ParseDbfHeader(std::string_view b, DbfHeader* out, std::string* reason) {
  *out = DbfHeader{};
  if (b.size() < kFileHeaderSize) {
    *reason = "file is shorter than a table header";
    return false;
  }
  out->version = static_cast<std::uint8_t>(b[0]);
  MemoLayout memo;
  if (!VersionAccepted(out->version, &memo)) {
    *reason = "version byte " + IntegerText(out->version) + " is not a dBASE III or IV table";
    return false;
  }
  if (b[15] == 1) {
    *reason = "table is encrypted";
    return false;
  }
  out->year = static_cast<std::uint8_t>(b[1]);
  out->month = static_cast<std::uint8_t>(b[2]);
  out->day = static_cast<std::uint8_t>(b[3]);
  out->record_count = platform::Get32(b, 4);
  out->header_length = platform::Get16(b, 8);
  out->record_length = platform::Get16(b, 10);
  out->production_index = b[28] == 1;
  out->language_driver = static_cast<std::uint8_t>(b[29]);
  // One byte more than the fixed part, room for the terminator.
  if (out->header_length < kFileHeaderSize + 1) {
    *reason = "header length " + IntegerText(out->header_length) + " is too small";
    return false;
  }
  if (out->record_length < 2 || out->record_length > kMaxRecordLength) {
    *reason = "record length " + IntegerText(out->record_length) + " is out of range";
    return false;
  }
  // Checked before the descriptor loop, which relies on it: each descriptor it takes ends within
  // the header length, so all 32 bytes can be indexed.
  if (b.size() < out->header_length) {
    *reason = "file is shorter than its header length";
    return false;
  }
  // Starts at 1 because byte 0 of a record is the deletion flag. Fields of lengths 10 and 8 get
  // offsets 1 and 11, and the sum ends at 19, the least record length they allow.
  std::uint32_t offset = 1;
  // A missing terminator is tolerated, as the header length also ends the loop: with 97,
  // descriptors at 32 and 64 are read, and one at 96 would end at 128.
  for (std::size_t at = kFileHeaderSize; at + kDescriptorSize <= out->header_length; at += kDescriptorSize) {
    if (b[at] == kDescriptorEnd || b[at] == '\0') break;
    // Tested after the terminator, so exactly 255 fields pass and only a further descriptor is
    // refused.
    if (out->fields.size() == kMaxFields) {
      *reason = "more than 255 fields";
      return false;
    }
    std::string_view d = b.substr(at, kDescriptorSize);
    FieldDesc f;
    std::size_t len = 0;
    while (len < 11 && d[len] != '\0') ++len;
    std::string_view name = d.substr(0, len);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    for (char c : name) f.name.push_back(platform::AsciiUpper(c));
    f.type = platform::AsciiUpper(d[11]);
    f.length = static_cast<std::uint8_t>(d[16]);
    f.decimals = static_cast<std::uint8_t>(d[17]);
    f.offset = offset;
    if (f.name.empty()) {
      *reason = "field " + IntegerText(static_cast<long long>(out->fields.size() + 1)) + " has no name";
      return false;
    }
    if (f.length == 0) {
      *reason = "field " + f.name + " has length 0";
      return false;
    }
    // Other types may carry anything in this byte. Zeroing it keeps equal fields equal when
    // AssignField compares decimals.
    if (f.type != 'N' && f.type != 'F') f.decimals = 0;
    offset += f.length;
    out->fields.push_back(std::move(f));
    // Pushed together with the field, so both vectors share one index.
    out->field_tagged.push_back(d[31] == 1);
  }
  if (out->fields.empty()) {
    *reason = "table has no fields";
    return false;
  }
  // Only too short a record is refused; spare bytes after the last field are accepted.
  if (offset > out->record_length) {
    *reason = "fields need " + IntegerText(offset) + " bytes but records hold " +
              IntegerText(out->record_length);
    return false;
  }
  return true;
}

void FormatHeaderPrefix(const DbfHeader& h, char (&out)[kHeaderPrefixSize]) {
  const unsigned char version_and_date[4] = {h.version, h.year, h.month, h.day};
  std::memcpy(out, version_and_date, sizeof version_and_date);
  platform::Put32(out + 4, h.record_count);
  platform::Put16(out + 8, h.header_length);
  platform::Put16(out + 10, h.record_length);
}

std::string FormatDbfHeader(const DbfHeader& h) {
  std::string b(h.header_length, '\0');
  char prefix[kHeaderPrefixSize];
  FormatHeaderPrefix(h, prefix);
  std::memcpy(b.data(), prefix, sizeof prefix);
  b[28] = h.production_index ? 1 : 0;
  b[29] = static_cast<char>(h.language_driver);
  std::size_t at = kFileHeaderSize;
  for (std::size_t i = 0; i < h.fields.size(); ++i, at += kDescriptorSize) {
    const FieldDesc& f = h.fields[i];
    // At most 10 characters are copied into the zero-filled buffer, so the name's eleventh byte
    // stays NUL and ends it.
    std::memcpy(b.data() + at, f.name.data(), std::min<std::size_t>(f.name.size(), 10));
    b[at + 11] = f.type;
    b[at + 16] = static_cast<char>(f.length);
    b[at + 17] = static_cast<char>(f.decimals);
    b[at + 31] = (i < h.field_tagged.size() && h.field_tagged[i]) ? 1 : 0;
  }
  // `at` is now 32 + 32 * fields, so `header_length` must be at least one more, as HeaderLengthFor
  // gives.
  b[at] = kDescriptorEnd;
  return b;
}

}  // namespace tabmend::xbase
