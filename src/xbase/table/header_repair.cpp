#include "xbase/table/header_repair.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/bytes.h"

namespace tabmend::xbase {

namespace {

constexpr std::size_t kHeaderBytes = 12;
constexpr std::int64_t kSigned32Max = 0x7FFFFFFF;

// One byte at `offset`; false when it cannot be read.
bool ReadByte(platform::File& file, std::int64_t offset, unsigned char* byte) {
  std::size_t got = 0;
  return offset >= 0 && file.ReadAt(static_cast<std::uint64_t>(offset), byte, 1, &got) && got == 1;
}

}  // namespace

bool RepairTableHeader(platform::Os& os, const std::string& path, bool mend_count,
                       bool cut_excess) {
  std::unique_ptr<platform::File> file =
      os.OpenFile(path, platform::OpenMode::kReadWrite, platform::Share::kExclusive, nullptr);
  if (!file) return false;

  std::uint64_t raw_size = 0;
  if (!file->Size(&raw_size)) return false;
  if (raw_size <= kHeaderBytes) return true;
  // Sizes beyond the signed 64-bit range do not occur; keep the arithmetic
  // below free of unsigned wrap-around.
  if (raw_size > static_cast<std::uint64_t>(INT64_MAX / 2)) return false;
  auto size = static_cast<std::int64_t>(raw_size);

  unsigned char header[kHeaderBytes];
  std::size_t got = 0;
  if (!file->ReadAt(0, header, kHeaderBytes, &got)) return false;
  if (got < kHeaderBytes) return true;

  const std::uint32_t records = platform::Get32(header + 4);
  const std::int64_t header_length = platform::Get16(header + 8);
  const std::int64_t record_length = platform::Get16(header + 10);
  if (records > static_cast<std::uint32_t>(kSigned32Max)) return false;
  if (record_length == 0) return false;

  std::int64_t expected = header_length + static_cast<std::int64_t>(records) * record_length + 1;
  // A count too large to be true still lets the mend find the real count
  // from the size.
  if (expected > kSigned32Max) expected = header_length + 1;
  if (expected == size) return true;

  bool ok = true;
  bool mended = false;

  if (mend_count) {
    std::int64_t gap = std::llabs(expected - size);
    if (gap % record_length != 0 && (gap - 1) % record_length == 0) {
      unsigned char last = 0;
      if (!ReadByte(*file, size - 1, &last)) {
        ok = false;
      } else if (last != kEndOfFile) {
        if (!file->WriteAt(static_cast<std::uint64_t>(size), &kEndOfFile, 1)) return false;
        size += 1;
        gap = std::llabs(expected - size);
      }
    }
    if (gap % record_length == 0) {
      const std::int64_t count = (size - header_length - 1) / record_length;
      if (count < 0 || count > kSigned32Max) return false;
      platform::Put32(header + 4, static_cast<std::uint32_t>(count));
      if (!file->WriteAt(0, header, kHeaderBytes)) return false;
      mended = true;
    }
  }

  if (cut_excess && !mended) {
    const std::int64_t excess = size - expected;
    if (excess > 0 && excess % record_length != 0) {
      unsigned char before = 0;
      const bool readable = ReadByte(*file, expected - 1, &before);
      if (!readable) ok = false;
      if (readable && before == kEndOfFile) {
        if (!file->Truncate(static_cast<std::uint64_t>(expected))) return false;
      } else {
        const double ratio = static_cast<double>(expected) / static_cast<double>(excess);
        if (ratio > 0 && 100.0 / ratio <= 3.0) {
          if (!file->WriteAt(static_cast<std::uint64_t>(expected - 1), &kEndOfFile, 1)) {
            return false;
          }
          if (!file->Truncate(static_cast<std::uint64_t>(expected))) return false;
        }
      }
    }
  }

  if (!file->Flush()) ok = false;
  return ok;
}

}  // namespace tabmend::xbase
