/*
 * Exports four C entry points, each of which hands the caller's parameter block and a maker of its
 * rules to Enter, which runs them through RunEntry on the shared module state.
 */
#include "host/entries.h"

#include "host/entry_rules.h"
#include "host/module.h"

namespace {

template <typename MakeRules>
std::int32_t Enter(tabmend::host::HostParams* params, MakeRules make_rules) {
  try {
    tabmend::context::Call call{tabmend::platform::SystemOs(), tabmend::host::Module()};
    // make_rules is called inside the try block, so a fault while the rules are built also becomes
    // -1 and does not cross the C boundary.
    return tabmend::host::RunEntry(call, params, make_rules());
  } catch (...) {
    return -1;
  }
}

}  // namespace

extern "C" {

std::int32_t TABMEND_CALL UpdateDatabaseStructures(tabmend::host::HostParams* params) {
  return Enter(params, [params] { return tabmend::host::UpdateDatabaseStructuresRules(params); });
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
