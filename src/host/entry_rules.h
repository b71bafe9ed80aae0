// The rules of each entry: its work and how its outcome is decided. Kept
// apart from the exported functions so that tests can run an entry over a
// seam and state of their own.
#pragma once

#include "host/frame.h"

namespace tabmend::host {

// The update takes the release text of the parameter block, when there is one.
EntryRules UpdateDatabaseStructuresRules(const HostParams* params);
EntryRules ReindexAllDatabaseFilesRules();
EntryRules BackupRevenueCodeChargeDataRules();
EntryRules RestoreRevenueCodeChargeDataRules();

}  // namespace tabmend::host
