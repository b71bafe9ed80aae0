// Mends a table file whose size disagrees with the counts in its header in
// one of the ways an interrupted write leaves behind: a lost end-of-file
// byte, records appended without the count being updated, or a short tail of
// stray bytes after the last record. Works on the raw bytes, before the
// engine opens the table. The repair first plans what it would do from the
// file's bytes alone and then carries the plan out; a check that must not
// write asks for the plan only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/os.h"
#include "xbase/table/dbf_header.h"

namespace tabmend::xbase {

// What the repair would do to one file, in the order it does it.
struct HeaderRepairPlan {
  // Nothing to do: the repair answers `early_answer` at once. True for a
  // file whose size matches its header and for one of 12 bytes or less;
  // false when the file or its header cannot be read, the header's record
  // count is 2^31 or more or its record length is 0.
  bool early = false;
  bool early_answer = true;

  std::array<unsigned char, 12> header{};  // the first 12 bytes as read
  std::uint32_t header_records = 0;
  std::int64_t header_length = 0;
  std::int64_t record_length = 0;
  std::int64_t size = 0;      // the file's size before the repair
  std::int64_t expected = 0;  // header length + records x record length + 1

  bool append_end = false;     // 0x1A appended after the last byte
  bool count_invalid = false;  // the new count would not fit: stop, answering false
  bool write_count = false;    // the header's count becomes `new_count`
  std::uint32_t new_count = 0;
  bool end_before_cut = false;  // 0x1A written at `expected` - 1 ...
  bool cut = false;             // ... and the file cut to `expected` bytes
  bool read_failed = false;     // a byte the decision needed could not be read
};

// The plan for an open file, reading only.
HeaderRepairPlan PlanHeaderRepair(platform::File& file, bool mend_count, bool cut_excess);

// Opens `path` to be read only and plans the repair that RepairTableHeader
// would make with both mends on. False (and no plan) when it does not open.
bool PlanTableHeaderRepair(platform::Os& os, const std::string& path, HeaderRepairPlan* plan);

// `path` is the .dbf file. With `mend_count`, a size that differs from the
// expected one by whole records (possibly after restoring a missing
// end-of-file byte) gets the header's record count rewritten to match the
// file. With `cut_excess`, and when no count was written, a tail that is not
// whole records is cut off: always when the byte before it is the end-of-file
// byte, else only when it is at most 3 percent of the expected size (the
// end-of-file byte is then written too).
//
// False when a read, write or cut failed, when the header's record count is
// 2^31 or more, when its record length is 0, or when the new count would be
// negative or 2^31 or more; the file is then left as it was, except for what
// succeeded before a failed write or cut. A file of 12 bytes or less is left
// alone and answers true.
bool RepairTableHeader(platform::Os& os, const std::string& path, bool mend_count, bool cut_excess);

}  // namespace tabmend::xbase
