// The work of the entries BackupRevenueCodeChargeData and
// RestoreRevenueCodeChargeData: carry the non-zero charges of the revenue
// code table across an update through the charge file in the private
// directory. The frame wraps a failure's text ("Error backing up ... [" ...
// "]") and closes the engine instance.
#pragma once

#include "context/call.h"
#include "maint/charge_table.h"

namespace tabmend::maint {

inline constexpr const char* kBackupWrap = "Error backing up Revenue Code charge data [";
inline constexpr const char* kRestoreWrap = "Error restoring Revenue Code charge data [";

// Deletes an old charge file, reads every record of the table in code order
// and, only when all of it was read, writes the file anew. Sets
// call.state.ErrorText on failure and answers whether it stayed empty.
bool BackupRevenueCodeCharges(context::Call& call, const ChargeTableFactory& open_table);

// Writes the charges of the file's qualifying lines into the records of the
// same code, in file order. No file: nothing to do. The file is left as it
// is. Sets call.state.ErrorText on failure and answers whether it stayed
// empty; charges written before a failure stay written.
bool RestoreRevenueCodeCharges(context::Call& call, const ChargeTableFactory& open_table);

}  // namespace tabmend::maint
