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

#include "bench_site.h"
#include "tools/installation_writer.h"
#include "update_call.h"
#include "xbase/table_calls.h"

int main(int argc, char** argv) {
  using namespace tabmend;
  namespace fs = std::filesystem;
  const int records = argc > 1 ? std::atoi(argv[1]) : 60000;
  bench::BenchSite site;
  if (!site.Prepare("update_run_bench", argc > 2 ? argv[2] : "", "1.65.0.100")) return 1;
  const std::string& root = site.root;
  std::string error;
  xbase::Engine* engine = xbase::code4initP(platform::SystemOs());
  const bool written =
      tools::WriteCloneFolders(engine, site.history, root + "/server/", &error) &&
      tools::WriteDataTables(engine, site.history, root + "/data/", site.first.start, records, &error);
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
