/*
 * Builds the EntryRules that RunEntry follows, pairing each entry's work with the test that
 * decides its outcome. The update is judged by the work's own answer, the other three by whether
 * error text is left behind. The backup and restore rules also carry a prefix that RunEntry puts
 * before a failure's text.
 */
#include "host/entry_rules.h"

#include "engine/update_structures.h"
#include "maint/engine_charge_table.h"
#include "maint/reindex_all.h"
#include "maint/reindex_table.h"
#include "maint/revenue_charges.h"

namespace tabmend::host {

EntryRules UpdateDatabaseStructuresRules(const HostParams* params) {
  const char* text = params != nullptr ? params->VersionText : nullptr;
  // Copied into a string that the lambda owns, so the work doesn't depend on the caller's buffer;
  // a null block or null text gives an empty version.
  std::string version = text != nullptr ? text : "";
  return {[version](context::Call& call) { return engine::UpdateDatabaseStructuresWork(call, version); },
          Outcome::kWorkAnswer, ""};
}

EntryRules ReindexAllDatabaseFilesRules() {
  return {[](context::Call& call) { return maint::ReindexAllDatabaseFiles(call, maint::ReindexTable); },
          Outcome::kErrorTextSet, ""};
}

EntryRules BackupRevenueCodeChargeDataRules() {
  return {[](context::Call& call) { return maint::BackupRevenueCodeCharges(call, maint::EngineChargeTable); },
          Outcome::kErrorTextSet, maint::kBackupWrap};
}

EntryRules RestoreRevenueCodeChargeDataRules() {
  return {
      [](context::Call& call) { return maint::RestoreRevenueCodeCharges(call, maint::EngineChargeTable); },
      Outcome::kErrorTextSet, maint::kRestoreWrap};
}

}  // namespace tabmend::host
