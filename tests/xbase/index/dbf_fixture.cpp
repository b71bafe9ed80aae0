/*
 * Builds, reads and serves dBASE records as raw text. RecordLength and Make work from fields, so
 * Define must run before them; Read calls it itself with the descriptors it finds, then cuts the
 * data into the records that ReadRecord serves.
 */
#include "xbase/index/dbf_fixture.h"

#include <fstream>
#include <iterator>

#include "platform/bytes.h"

namespace tabmend::testing {

void DbfFixture::Define(const std::vector<xbase::FieldDesc>& defs) {
  fields = defs;
  // Byte 0 is the deletion flag; lengths 10 and 6 give offsets 1 and 11.
  std::uint32_t offset = 1;
  for (auto& f : fields) {
    f.offset = offset;
    offset += f.length;
  }
}

std::uint16_t DbfFixture::RecordLength() const {
  std::uint32_t n = 1;
  for (const auto& f : fields) n += f.length;
  return static_cast<std::uint16_t>(n);
}

std::string DbfFixture::Make(const std::vector<std::string>& values, bool deleted) const {
  std::string r(1, deleted ? '*' : ' ');
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // Missing values become blanks, and longer ones lose their end.
    std::string v = i < values.size() ? values[i] : "";
    std::size_t len = fields[i].length;
    if (v.size() > len) v.resize(len);
    if (fields[i].type == 'N' || fields[i].type == 'F') {
      r += std::string(len - v.size(), ' ') + v;
    } else {
      r += v + std::string(len - v.size(), ' ');
    }
  }
  return r;
}

bool DbfFixture::Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 32) return false;
  std::uint32_t count = platform::Get32(b, 4);
  unsigned header = platform::Get16(b, 8), length = platform::Get16(b, 10);
  language_driver = static_cast<std::uint8_t>(b[29]);
  std::vector<xbase::FieldDesc> defs;
  // Descriptors take 32 bytes each and end at 0x0D or the header's end.
  for (std::size_t at = 32; at + 32 <= header && b[at] != 0x0D; at += 32) {
    xbase::FieldDesc f;
    f.name = std::string(b.c_str() + at);
    f.type = b[at + 11];
    f.length = static_cast<std::uint8_t>(b[at + 16]);
    f.decimals = static_cast<std::uint8_t>(b[at + 17]);
    defs.push_back(f);
  }
  Define(defs);
  records.clear();
  // A file cut short yields only its whole records.
  for (std::uint32_t i = 0; i < count && header + (i + 1) * length <= b.size(); ++i) {
    records.push_back(b.substr(header + i * length, length));
  }
  return true;
}

bool DbfFixture::ReadRecord(std::uint32_t recno, std::string* record, std::string* error) {
  // Record numbers start at 1; a refused one leaves *record unchanged.
  if (recno < 1 || recno > records.size()) {
    *error = "no record " + std::to_string(recno);
    return false;
  }
  *record = records[recno - 1];
  return true;
}

}  // namespace tabmend::testing
