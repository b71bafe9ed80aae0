// One whole update run, timed: writes a sample installation of release
// 1.65.0.100 with N records per table, then calls UpdateDatabaseStructures
// over it the way the installer does, on the real file system.
//   update_run_bench [records per table, default 60000] [folder]
// Prints the seconds of the run; the folder (a fresh temporary one unless
// given) is left for a look at what the run wrote.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/release_table.h"
#include "engine/release_text.h"
#include "tools/installation_writer.h"
#include "update_call.h"
#include "xbase/table_calls.h"

int main(int argc, char** argv) {
  using namespace tabmend;
  namespace fs = std::filesystem;
  const int records = argc > 1 ? std::atoi(argv[1]) : 60000;
  std::string root = argc > 2 ? argv[2] : "";
  if (root.empty()) {
    char pattern[] = "/tmp/update-run-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    root = pattern;
  }
  for (const char* dir : {"/server", "/install", "/data"}) fs::create_directories(root + dir);

  tools::SchemaHistory history;
  std::string error;
  engine::ReleaseNumber release;
  if (!history.Load(TABMEND_SCHEMA_HISTORY, &error) ||
      !engine::ParseReleaseText("1.65.0.100", &release)) {
    std::fprintf(stderr, "update_run_bench: %s\n", error.c_str());
    return 1;
  }
  const engine::FirstUpdate first = engine::FirstUpdateFor(release);
  xbase::Engine* engine = xbase::code4initP(platform::SystemOs());
  const bool written =
      tools::WriteCloneFolders(engine, history, root + "/server/", &error) &&
      tools::WriteDataTables(engine, history, root + "/data/", first.start, records, &error);
  xbase::code4initUndo(engine);
  if (!written) {
    std::fprintf(stderr, "update_run_bench: %s\n", error.c_str());
    return 1;
  }
  bench::UpdateCall call(root, "1.65.0.100");
  const auto start = std::chrono::steady_clock::now();
  const int result = call.Run();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (result != 0) {
    std::fprintf(stderr, "update_run_bench: the run failed: %s\n", call.Error());
    return 1;
  }
  std::printf("whole run, %d records per table: %.2f s (%s)\n", records, seconds, root.c_str());
  if (argc <= 2) fs::remove_all(root);
  return 0;
}
