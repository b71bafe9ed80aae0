/*
 * Runs the update and reindex work through RunEntry with an observer attached to the call. Both
 * functions take their rules from the same builders as the exported entries and share the Module()
 * state with them. Observed builds the call on the system's own Os.
 */
#include "host/observed_entries.h"

#include "host/entry_rules.h"
#include "host/frame.h"
#include "host/module.h"
#include "maint/reindex_all.h"
#include "maint/reindex_table.h"

namespace tabmend::host {

namespace {

std::int32_t Observed(HostParams* params, context::RunObserver* observer, const EntryRules& rules) {
  try {
    context::Call call{platform::SystemOs(), Module(), observer};
    return RunEntry(call, params, rules);
  } catch (...) {
    return -1;
  }
}

}  // namespace

std::int32_t ObservedUpdateDatabaseStructures(HostParams* params, context::RunObserver* observer) {
  return Observed(params, observer, UpdateDatabaseStructuresRules(params));
}

std::int32_t ObservedReindexAllDatabaseFiles(HostParams* params, context::RunObserver* observer) {
  EntryRules rules = ReindexAllDatabaseFilesRules();
  // Only the work is replaced; the outcome test stays, so success is judged as in the plain entry.
  rules.work = [](context::Call& call) {
    return maint::ReindexAllDatabaseFiles(
        call, [](context::Call& c, const std::string& folder, const std::string& base,
                 std::string* detail) {
          const bool done = maint::ReindexTable(c, folder, base, detail);
          // Told after a successful reindex only, and the table's result is passed on unchanged.
          if (done && c.observer != nullptr) c.observer->TableReindexed(folder, base);
          return done;
        });
  };
  return Observed(params, observer, rules);
}

}  // namespace tabmend::host
