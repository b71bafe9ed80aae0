// How fast tabmend-sample writes an installation. Usage:
// sample_installation_bench [RECORDS] [ARCHIVES] (defaults 1000000 and 4).
// Writes, to a temporary folder, the data tables of the oldest release and
// ARCHIVES claim archive folders below each archive root, with RECORDS
// records in all, shared evenly by every table; prints the time and the rate.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "context/directories.h"
#include "tools/installation_writer.h"
#include "xbase/table_calls.h"

int main(int argc, char** argv) {
  using namespace tabmend;
  const long records = argc > 1 ? std::atol(argv[1]) : 1000000;
  const int archives = argc > 2 ? std::atoi(argv[2]) : 4;
  constexpr int kStart = 91;

  tools::SchemaHistory history;
  std::string error;
  if (!history.Load(TABMEND_SCHEMA_HISTORY, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  long tables = 0;
  for (const std::string& t : history.Tables()) tables += history.Exists(t, kStart) ? 1 : 0;
  for (const char* family : {"bc", "bs"}) {
    for (const std::string& t : tools::ClaimTables(history, family)) {
      tables += history.Exists(t, kStart) ? archives : 0;
    }
  }
  const long per_table = records / (tables > 0 ? tables : 1);

  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("sample_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string data = context::AddTrailingBackslash(dir.string());
  xbase::Engine* engine = xbase::code4initP(platform::SystemOs());
  const auto start = std::chrono::steady_clock::now();
  const bool ok =
      tools::WriteDataTables(engine, history, data, kStart, per_table, &error) &&
      tools::WriteArchiveFolders(engine, history, data, kStart, archives, per_table, &error);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  xbase::code4initUndo(engine);
  std::uintmax_t bytes = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) bytes += e.file_size();
  }
  std::filesystem::remove_all(dir);
  if (!ok) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const long written = per_table * tables;
  std::printf("%ld records in %ld tables (%ld each), %.1f MB: %.2f s, %.0f records/s\n", written,
              tables, per_table, bytes / 1e6, seconds, seconds > 0 ? written / seconds : 0.0);
  return 0;
}
