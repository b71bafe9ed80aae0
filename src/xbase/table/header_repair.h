// Mends a table file whose size disagrees with the counts in its header in
// one of the ways an interrupted write leaves behind: a lost end-of-file
// byte, records appended without the count being updated, or a short tail of
// stray bytes after the last record. Works on the raw bytes, before the
// engine opens the table.
#pragma once

#include <string>

#include "platform/os.h"
#include "xbase/table/dbf_header.h"

namespace tabmend::xbase {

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
