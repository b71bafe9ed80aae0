// The claim payer and service line detail conversions over sample tables.
// Usage: payer_line_bench [RECORDS] [FOLDER] (default 200000 records, a
// temporary folder; a folder given is kept, to compare the files): writes the old
// payer, claim and service line tables with RECORDS sample records each
// (claims linked by their numbers, several payers and lines a claim), fills
// the new tables with the common-field copy as the updates do, then times
// each conversion and, next to it, the time of copying the bytes of the
// tables it wrote, and prints the peak memory.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "../index/peak_memory.h"
#include "context/call.h"
#include "convert/claim_payers.h"
#include "convert/line_details.h"
#include "replace/common_field_copy.h"
#include "tools/installation_writer.h"
#include "tools/schema_history.h"
#include "xbase/table_calls.h"

namespace {

using namespace tabmend;
namespace fs = std::filesystem;

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Seconds to copy the files of `tables` in `folder` (the bytes a
// conversion leaves), and their size.
double CopySeconds(const fs::path& folder, const std::vector<std::string>& tables, std::uintmax_t* bytes) {
  const fs::path target = folder / "copy";
  fs::create_directories(target);
  *bytes = 0;
  const auto start = std::chrono::steady_clock::now();
  for (const std::string& table : tables) {
    for (const char* ext : {".dbf", ".dbt", ".mdx"}) {
      const fs::path file = folder / (table + ext);
      if (!fs::exists(file)) continue;
      *bytes += fs::file_size(file);
      fs::copy_file(file, target / (table + ext), fs::copy_options::overwrite_existing);
    }
  }
  const double seconds = Since(start);
  fs::remove_all(target);
  return seconds;
}

struct Conversion {
  const char* name;
  int number;
  std::vector<std::string> old_only;  // read from the old folder, not replaced
  std::vector<std::string> tables;    // replaced: copied into the new folder, then converted
  bool (*run)(context::Call&, const std::string&, const std::string&);
};

}  // namespace

int main(int argc, char** argv) {
  const long records = argc > 1 ? std::atol(argv[1]) : 200000;
  const bool keep = argc > 2;
  const fs::path dir = keep ? fs::path(argv[2])
                            : fs::temp_directory_path() / ("tabmend-payer-line-bench-" + std::to_string(::getpid()));
  tools::SchemaHistory history;
  std::string error;
  if (!history.Load(TABMEND_SCHEMA_HISTORY, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  platform::Os& os = platform::SystemOs();
  context::ModuleState state;
  context::Call call{os, state};
  state.EngineHandle = xbase::code4initP(os);
  xbase::Engine* e = state.EngineHandle;
  xbase::code4autoOpen(e, 0);
  xbase::code4accessMode(e, 1);
  xbase::code4optimizeWrite(e, -1);

  const std::vector<Conversion> conversions = {
      {"claim payers", 168, {"bsclaim"}, {"bscpayer", "bsrecid", "bscob"}, convert::ConvertClaimPayers},
      {"service line details", 169, {}, {"bslinesa", "bsrecnm", "bsrecrn", "bsrecid", "bscob"},
       convert::ConvertLineDetails},
  };
  int failed = 0;
  for (const Conversion& c : conversions) {
    const fs::path old_dir = dir / ("old" + std::to_string(c.number));
    const fs::path new_dir = dir / ("new" + std::to_string(c.number));
    fs::create_directories(old_dir);
    fs::create_directories(new_dir);
    const std::string old_folder = old_dir.string() + "/";
    const std::string new_folder = new_dir.string() + "/";
    bool ok = true;
    // The claim table as the backup of the update before left it.
    for (const std::string& table : c.old_only) {
      ok = ok && tools::WriteTable(e, history.Before(table, c.number - 1), old_folder + table, records, &error);
    }
    for (const std::string& table : c.tables) {
      ok = ok && tools::WriteTable(e, history.Before(table, c.number), old_folder + table, records, &error) &&
           tools::WriteTable(e, history.After(table, c.number), new_folder + table, 0, &error);
    }
    if (!ok) {
      std::fprintf(stderr, "cannot write the tables: %s\n", error.c_str());
      return 1;
    }
    auto start = std::chrono::steady_clock::now();
    for (const std::string& table : c.tables) {
      ok = ok && replace::CopyCommonFields(e, old_folder, new_folder, table) == replace::CopyAnswer::kCopied;
    }
    const double copy = Since(start);
    start = std::chrono::steady_clock::now();
    ok = ok && c.run(call, old_folder, new_folder);
    const double convert = Since(start);
    std::uintmax_t bytes = 0;
    const double bytes_copy = CopySeconds(new_dir, c.tables, &bytes);
    if (!ok) {
      std::fprintf(stderr, "%s: failed\n", c.name);
      ++failed;
      continue;
    }
    std::printf("%s: %ld records a table; common-field copy %.3f s, conversion %.3f s, "
                "copying the %.1f MB written %.3f s\n",
                c.name, records, copy, convert, bytes / 1e6, bytes_copy);
  }
  std::printf("peak memory %ld kB\n", bench::PeakKb());
  xbase::code4initUndo(e);
  if (!keep) fs::remove_all(dir);
  return failed == 0 ? 0 : 1;
}
