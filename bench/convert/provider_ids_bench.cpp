// How long the provider identifier conversions take beside the common-field
// copy of the same tables. Writes the claim and line tables as they stood
// before each conversion's update, with N sample records each (identifiers
// of every shape the conversions tell apart), copies them into the new
// structures, runs the conversion, and prints both times.
//   provider_ids_bench [records, default 200000]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "context/call.h"
#include "context/engine_instance.h"
#include "context/module_state.h"
#include "convert/provider_ids.h"
#include "replace/common_field_copy.h"
#include "tools/installation_writer.h"
#include "xbase/table_calls.h"

namespace {

using namespace tabmend;

// One timed conversion. The update number picks the structures: history.Before gives the old
// folder's tables, history.After the new folder's. Both named tables are copied before the
// conversion runs, so a new entry must name a table pair that exists on both sides of its update.
struct Step {
  const char* name;
  int update;
  const char* old_table;
  const char* id_table;
  bool (*convert)(context::Call&, const std::string&, const std::string&);
};

// The steps don't build on each other: bsrecid comes up three times, each time written afresh in
// the structure of that step's update.
constexpr Step kSteps[] = {
    {"physicians", 107, "bcclaim", "bcrecid", convert::ConvertPhysicianIds},
    {"referring and facility", 115, "bsclaim", "bsrecid", convert::ConvertReferringFacilityIds},
    {"purchased service", 116, "bslines", "bsrecid", convert::ConvertPurchasedServiceIds},
    {"line providers", 117, "bslinesa", "bsrecid", convert::ConvertLineProviderIds},
};

// The steady clock keeps a change of the system time during a run out of the figures.
double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const long records = argc > 1 ? std::atol(argv[1]) : 200000;
  // The process id keeps runs at the same time out of each other's folders.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tabmend-ids-bench-" + std::to_string(::getpid()));
  tools::SchemaHistory history;
  std::string error;
  if (!history.Load(TABMEND_SCHEMA_HISTORY, &error)) {
    std::fprintf(stderr, "provider_ids_bench: %s\n", error.c_str());
    return 1;
  }
  context::ModuleState state;
  context::Call call{platform::SystemOs(), state};
  if (!context::OpenEngine(call)) return 1;
  // The handle is read from the state only after OpenEngine has succeeded through the call.
  xbase::Engine* engine = state.EngineHandle;
  double copy_total = 0;
  double convert_total = 0;
  bool ok = true;
  for (const Step& step : kSteps) {
    // Clears the tables of the step before, as the same file names recur with other structures.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "old");
    std::filesystem::create_directories(dir / "new");
    // The trailing separator is needed because table names are appended directly.
    const std::string old_dir = (dir / "old").string() + "/";
    const std::string new_dir = (dir / "new").string() + "/";
    // The identifier table gets a tenth of the records, 20000 for the default 200000, and none
    // below 10. The new tables start empty, so that the copy alone fills them before the
    // conversion.
    ok = tools::WriteTable(engine, history.Before(step.old_table, step.update),
                           old_dir + step.old_table, records, &error) &&
         tools::WriteTable(engine, history.Before(step.id_table, step.update), old_dir + step.id_table,
                           records / 10, &error) &&
         tools::WriteTable(engine, history.After(step.old_table, step.update),
                           new_dir + step.old_table, 0, &error) &&
         tools::WriteTable(engine, history.After(step.id_table, step.update), new_dir + step.id_table,
                           0, &error);
    if (!ok) break;
    auto start = std::chrono::steady_clock::now();
    ok = replace::CopyCommonFields(engine, old_dir, new_dir, step.old_table) == replace::CopyAnswer::kCopied &&
         replace::CopyCommonFields(engine, old_dir, new_dir, step.id_table) == replace::CopyAnswer::kCopied;
    const double copy = Since(start);
    start = std::chrono::steady_clock::now();
    // Skipped when the copy failed; the times taken are then dropped by the break below.
    ok = ok && step.convert(call, old_dir, new_dir);
    const double conversion = Since(start);
    if (!ok) {
      // Neither call is handed the error string, so the message is made here.
      error = std::string(step.name) + ": the copy or the conversion failed";
      break;
    }
    copy_total += copy;
    convert_total += conversion;
    std::printf("%-24s %ld records: common-field copy %.2f s, conversion %.2f s\n", step.name, records,
                copy, conversion);
  }
  // Failed steps leave the loop by break rather than return, so that the engine is closed and the
  // folder removed on their way out too.
  context::CloseEngine(call);
  std::filesystem::remove_all(dir);
  if (!ok) {
    std::fprintf(stderr, "provider_ids_bench: %s\n", error.c_str());
    return 1;
  }
  // The ratio is of the totals, so longer steps weigh more: copies of 1 s and 3 s with conversions
  // of 2 s and 3 s give 1.25, not the mean of 2 and 1.
  std::printf("all four: common-field copy %.2f s, conversions %.2f s (%.2f times the copy)\n",
              copy_total, convert_total, copy_total > 0 ? convert_total / copy_total : 0.0);
  return 0;
}
