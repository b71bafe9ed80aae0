#include "host/entry_rules.h"

#include "engine/update_structures.h"
#include "maint/engine_charge_table.h"
#include "maint/reindex_all.h"
#include "maint/reindex_table.h"
#include "maint/revenue_charges.h"

namespace tabmend::host {

EntryRules UpdateDatabaseStructuresRules() {
  return {engine::UpdateDatabaseStructuresWork, Outcome::kWorkAnswer, ""};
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
