/*
 * Compares a table file's real size with the size its header implies and settles how to mend the
 * difference. PlanHeaderRepair only reads, noting each decision in a plan; RepairTableHeader opens
 * the file exclusively and carries that plan out, while PlanTableHeaderRepair hands it back
 * unapplied. The steps keep a fixed order, end byte, then count, then cut, because the new count
 * is worked out from the size the end byte leaves.
 */
#include "xbase/table/header_repair.h"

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
  // The sign is tested before the cast, which would turn a negative offset into a huge one.
  return offset >= 0 && file.ReadAt(static_cast<std::uint64_t>(offset), byte, 1, &got) && got == 1;
}

HeaderRepairPlan Early(HeaderRepairPlan plan, bool answer) {
  plan.early = true;
  plan.early_answer = answer;
  return plan;
}

}  // namespace

HeaderRepairPlan PlanHeaderRepair(platform::File& file, bool mend_count, bool cut_excess) {
  HeaderRepairPlan plan;
  std::uint64_t raw_size = 0;
  if (!file.Size(&raw_size)) return Early(plan, false);
  if (raw_size <= kHeaderBytes) return Early(plan, true);
  // Sizes beyond the signed 64-bit range do not occur; keep the arithmetic
  // below free of unsigned wrap-around.
  if (raw_size > static_cast<std::uint64_t>(INT64_MAX / 2)) return Early(plan, false);
  std::int64_t size = static_cast<std::int64_t>(raw_size);
  plan.size = size;

  std::size_t got = 0;
  if (!file.ReadAt(0, plan.header.data(), kHeaderBytes, &got)) return Early(plan, false);
  if (got < kHeaderBytes) return Early(plan, true);

  const std::uint32_t records = platform::Get32(plan.header.data() + 4);
  const std::int64_t header_length = platform::Get16(plan.header.data() + 8);
  const std::int64_t record_length = platform::Get16(plan.header.data() + 10);
  plan.header_records = records;
  plan.header_length = header_length;
  plan.record_length = record_length;
  if (records > static_cast<std::uint32_t>(kSigned32Max)) return Early(plan, false);
  // A zero length would make the remainders and divisions below divide by zero.
  if (record_length == 0) return Early(plan, false);

  // With a 97-byte header and 3 records of 50 bytes this gives 97 + 150 + 1 = 248.
  std::int64_t expected = header_length + static_cast<std::int64_t>(records) * record_length + 1;
  // A count too large to be true still lets the mend find the real count
  // from the size.
  if (expected > kSigned32Max) expected = header_length + 1;
  plan.expected = expected;
  if (expected == size) return Early(plan, true);

  if (mend_count) {
    std::int64_t gap = std::llabs(expected - size);
    // Looks for a gap of whole records plus one byte. With 248 expected, a 197-byte file gives a
    // gap of 51, and 50 divides 51 - 1; counting the restored byte makes the size 198 and the gap
    // 50.
    if (gap % record_length != 0 && (gap - 1) % record_length == 0) {
      unsigned char last = 0;
      if (!ReadByte(file, size - 1, &last)) {
        plan.read_failed = true;
      } else if (last != static_cast<unsigned char>(kEndOfFile)) {
        plan.append_end = true;
        // Only the local size grows: plan.size keeps the old value, which is the offset the byte
        // is written at.
        size += 1;
        gap = std::llabs(expected - size);
      }
    }
    if (gap % record_length == 0) {
      // The test above makes this division exact: (198 - 97 - 1) / 50 = 2 records. A file of 48
      // bytes would give -1 and is refused.
      const std::int64_t count = (size - header_length - 1) / record_length;
      if (count < 0 || count > kSigned32Max) {
        plan.count_invalid = true;
        return plan;
      }
      plan.write_count = true;
      plan.new_count = static_cast<std::uint32_t>(count);
      return plan;
    }
  }

  if (cut_excess) {
    // The appended end byte lies past `expected` - 1, so the byte read here
    // is one the file already had.
    const std::int64_t excess = size - expected;
    if (excess > 0 && excess % record_length != 0) {
      unsigned char before = 0;
      const bool readable = ReadByte(file, expected - 1, &before);
      if (!readable) plan.read_failed = true;
      if (readable && before == static_cast<unsigned char>(kEndOfFile)) {
        plan.cut = true;
      } else {
        const double ratio = static_cast<double>(expected) / static_cast<double>(excess);
        // The stray tail may be at most 3 percent of the expected size: 20 bytes over 1000 give a
        // ratio of 50 and 2 percent, so they are cut; 40 bytes give 4 percent and stay.
        if (ratio > 0 && 100.0 / ratio <= 3.0) {
          plan.end_before_cut = true;
          plan.cut = true;
        }
      }
    }
  }
  return plan;
}

bool PlanTableHeaderRepair(platform::Os& os, const std::string& path, HeaderRepairPlan* plan) {
  std::unique_ptr<platform::File> file =
      os.OpenFile(path, platform::OpenMode::kRead, platform::Share::kAll, nullptr);
  if (!file) return false;
  *plan = PlanHeaderRepair(*file, true, true);
  return true;
}

bool RepairTableHeader(platform::Os& os, const std::string& path, bool mend_count,
                       bool cut_excess) {
  // Exclusive, so that the size and bytes the plan rests on still hold when the writes follow.
  std::unique_ptr<platform::File> file =
      os.OpenFile(path, platform::OpenMode::kReadWrite, platform::Share::kExclusive, nullptr);
  if (!file) return false;

  HeaderRepairPlan plan = PlanHeaderRepair(*file, mend_count, cut_excess);
  if (plan.early) return plan.early_answer;
  if (plan.append_end &&
      !file->WriteAt(static_cast<std::uint64_t>(plan.size), &kEndOfFile, 1)) {
    return false;
  }
  if (plan.count_invalid) return false;
  if (plan.write_count) {
    // Only the count changes; the other eight bytes go back as they were read.
    platform::Put32(plan.header.data() + 4, plan.new_count);
    if (!file->WriteAt(0, plan.header.data(), kHeaderBytes)) return false;
  }
  const auto expected = static_cast<std::uint64_t>(plan.expected);
  // This is the last byte that survives the cut.
  if (plan.end_before_cut && !file->WriteAt(expected - 1, &kEndOfFile, 1)) return false;
  if (plan.cut && !file->Truncate(expected)) return false;

  // A byte that could not be read makes the answer false even when the other steps succeeded.
  bool ok = !plan.read_failed;
  if (!file->Flush()) ok = false;
  return ok;
}

}  // namespace tabmend::xbase
