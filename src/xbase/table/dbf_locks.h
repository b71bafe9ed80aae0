// Where dBASE IV-compatible programs on Windows lock a .dbf: one-byte locks
// far beyond any real data, so that they never block reading or writing.
// All are exclusive byte-range locks; unlocking names the same ranges.
#pragma once

#include <cstdint>

namespace tabmend::xbase {

inline constexpr std::uint64_t kHeaderLock = 0xEFFFFFFEULL;  // count, appending, file-lock probe
inline constexpr std::uint64_t kAppendLock = 0xEFFFFFFFULL;
inline constexpr std::uint64_t kFileLockLength = 2;          // header and append bytes together
inline constexpr std::uint32_t kMaxLockableRecord = 1000000000U;
// The area a file lock probes to learn that no record is locked.
inline constexpr std::uint64_t kRecordLockArea = kHeaderLock - kMaxLockableRecord;

inline constexpr std::uint64_t RecordLockOffset(std::uint32_t recno) { return kHeaderLock - recno; }

}  // namespace tabmend::xbase
