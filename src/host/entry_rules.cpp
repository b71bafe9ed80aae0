#include "host/entry_rules.h"

#include "maint/engine_charge_table.h"
#include "maint/reindex_all.h"
#include "maint/reindex_table.h"
#include "maint/revenue_charges.h"

namespace tabmend::host {

namespace {

// Until an entry's own work exists it opens and closes the engine instance
// and succeeds.
bool EmptyWork(Call& call) {
  if (!OpenEngine(call)) {
    call.state.ErrorText = "Unable to create the table engine instance.";
    return false;
  }
  return true;
}

}  // namespace

EntryRules UpdateDatabaseStructuresRules() {
  return {EmptyWork, Outcome::kWorkAnswer, ""};
}

EntryRules ReindexAllDatabaseFilesRules() {
  return {[](Call& call) { return maint::ReindexAllDatabaseFiles(call, maint::ReindexTable); },
          Outcome::kErrorTextSet, ""};
}

EntryRules BackupRevenueCodeChargeDataRules() {
  return {[](Call& call) { return maint::BackupRevenueCodeCharges(call, maint::EngineChargeTable); },
          Outcome::kErrorTextSet, maint::kBackupWrap};
}

EntryRules RestoreRevenueCodeChargeDataRules() {
  return {
      [](Call& call) { return maint::RestoreRevenueCodeCharges(call, maint::EngineChargeTable); },
      Outcome::kErrorTextSet, maint::kRestoreWrap};
}

}  // namespace tabmend::host
