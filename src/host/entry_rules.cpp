#include "host/entry_rules.h"

#include "engine/update_structures.h"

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
  return {engine::UpdateDatabaseStructuresWork, Outcome::kWorkAnswer, ""};
}

EntryRules ReindexAllDatabaseFilesRules() {
  return {EmptyWork, Outcome::kErrorTextSet, ""};
}

EntryRules BackupRevenueCodeChargeDataRules() {
  return {EmptyWork, Outcome::kErrorTextSet, "Error backing up Revenue Code charge data ["};
}

EntryRules RestoreRevenueCodeChargeDataRules() {
  return {EmptyWork, Outcome::kErrorTextSet, "Error restoring Revenue Code charge data ["};
}

}  // namespace tabmend::host
