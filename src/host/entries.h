// The four exported entries. Each takes the caller's parameter block and
// answers 0 on success, -1 on failure (the failure text is then in the
// caller's variable "TABMEND_ERR"). On 32-bit Windows they use the stdcall
// convention and are exported under exactly these names.
#pragma once

#include <cstdint>

#include "host/host_params.h"

#if defined(_WIN32)
#define TABMEND_CALL __stdcall
#define TABMEND_EXPORT
#else
#define TABMEND_CALL
#define TABMEND_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
TABMEND_EXPORT std::int32_t TABMEND_CALL UpdateDatabaseStructures(tabmend::host::HostParams* params);
TABMEND_EXPORT std::int32_t TABMEND_CALL ReindexAllDatabaseFiles(tabmend::host::HostParams* params);
TABMEND_EXPORT std::int32_t TABMEND_CALL BackupRevenueCodeChargeData(tabmend::host::HostParams* params);
TABMEND_EXPORT std::int32_t TABMEND_CALL RestoreRevenueCodeChargeData(tabmend::host::HostParams* params);
}
