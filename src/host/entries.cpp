#include "host/entries.h"

#include "host/entry_rules.h"

namespace {

std::int32_t Enter(tabmend::host::HostParams* params, tabmend::host::EntryRules (*rules)()) {
  try {
    tabmend::host::Call call{tabmend::platform::SystemOs(), tabmend::host::Module(), params};
    return tabmend::host::RunEntry(call, rules());
  } catch (...) {
    return -1;
  }
}

}  // namespace

extern "C" {

std::int32_t TABMEND_CALL UpdateDatabaseStructures(tabmend::host::HostParams* params) {
  return Enter(params, tabmend::host::UpdateDatabaseStructuresRules);
}

std::int32_t TABMEND_CALL ReindexAllDatabaseFiles(tabmend::host::HostParams* params) {
  return Enter(params, tabmend::host::ReindexAllDatabaseFilesRules);
}

std::int32_t TABMEND_CALL BackupRevenueCodeChargeData(tabmend::host::HostParams* params) {
  return Enter(params, tabmend::host::BackupRevenueCodeChargeDataRules);
}

std::int32_t TABMEND_CALL RestoreRevenueCodeChargeData(tabmend::host::HostParams* params) {
  return Enter(params, tabmend::host::RestoreRevenueCodeChargeDataRules);
}

}  // extern "C"
