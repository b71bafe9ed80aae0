// The attachment narrative and claim detail conversions over N generated
// records a table, each timed next to copying the bytes of the tables it
// writes, with the peak memory after each.
//   claim_conversions_bench [records, default 200000] [folder]
// The old tables stand as before their update, the new ones as the
// common-field copy leaves them (the old related records carried over).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "context/call.h"
#include "context/engine_instance.h"
#include "context/module_state.h"
#include "convert/attach_narratives.h"
#include "convert/claim_details.h"
#include "convert/conversion.h"
#include "peak_memory.h"
#include "replace/common_field_copy.h"
#include "tools/installation_writer.h"
#include "xbase/table_calls.h"

namespace {

using namespace tabmend;
namespace fs = std::filesystem;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Bench {
  tools::SchemaHistory history;
  context::ModuleState state;
  context::Call call{platform::SystemOs(), state};
  std::string root;
  std::string error;

  std::string Old() const { return root + "/old/"; }
  std::string New() const { return root + "/new/"; }

  // The old table of `name` as it stood before `update` with `records`
  // records, and the new one as the common-field copy fills it.
  bool Prepare(const std::string& name, int update, long records) {
    xbase::Engine* engine = state.EngineHandle;
    return tools::WriteTable(engine, history.Before(name, update), Old() + name, records, &error) &&
           tools::WriteTable(engine, history.After(name, update), New() + name, 0, &error) &&
           replace::CopyCommonFields(engine, Old(), New(), name) == replace::CopyAnswer::kCopied;
  }

  // Seconds to copy the files of `tables` in the new folder.
  double CopySeconds(const std::vector<std::string>& tables) {
    fs::create_directories(root + "/copy");
    const double start = Now();
    for (const std::string& t : tables) {
      for (const char* ext : {".dbf", ".dbt", ".mdx"}) {
        if (fs::exists(New() + t + ext)) {
          fs::copy_file(New() + t + ext, root + "/copy/" + t + ext, fs::copy_options::overwrite_existing);
        }
      }
    }
    return Now() - start;
  }

  bool Time(const char* what, convert::Conversion run, const std::vector<std::string>& tables) {
    const double start = Now();
    const bool ok = run(call, Old(), New());
    const double seconds = Now() - start;
    if (!ok) {
      std::fprintf(stderr, "claim_conversions_bench: %s failed\n", what);
      return false;
    }
    std::printf("%-18s %8.2f s   copy of its tables %6.2f s   peak %ld kB\n", what, seconds,
                CopySeconds(tables), bench::PeakKb());
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  const long records = argc > 1 ? std::atol(argv[1]) : 200000;
  Bench b;
  b.root = argc > 2 ? argv[2] : "";
  if (b.root.empty()) {
    char pattern[] = "/tmp/claim-conversions-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    b.root = pattern;
  }
  fs::create_directories(b.Old());
  fs::create_directories(b.New());
  if (!b.history.Load(TABMEND_SCHEMA_HISTORY, &b.error) || !context::OpenEngine(b.call)) {
    std::fprintf(stderr, "claim_conversions_bench: %s\n", b.error.c_str());
    return 1;
  }
  bool ok = b.Prepare("bsattach", 165, records);
  for (const char* t : {"bsclaim", "bsrecnm", "bsrecrn", "bsrecid"}) ok = ok && b.Prepare(t, 167, records);
  if (!ok) {
    std::fprintf(stderr, "claim_conversions_bench: %s\n", b.error.c_str());
    return 1;
  }
  std::printf("%ld records a table, peak %ld kB before\n", records, tabmend::bench::PeakKb());
  ok = b.Time("attach narratives", convert::ConvertAttachNarratives, {"bsattach"}) &&
       b.Time("claim details", convert::ConvertClaimDetails, {"bsrecnm", "bsrecrn", "bsrecid"});
  context::CloseEngine(b.call);
  if (argc <= 2) fs::remove_all(b.root);
  return ok ? 0 : 1;
}
