// The claim day count conversion over a folder of claims, against the
// common-field copy of the same two tables that comes before it in the
// update. Usage: claim_day_counts_bench [CLAIMS] [FOLDER] (default 200000
// claims in a temporary folder; a folder given is kept, to compare the files).
// The claim table holds CLAIMS claims in the structure before the update,
// numbered from 2147000000 up (past the 32-bit range after the first few
// tens of thousands), most with some day counts; the code table holds a
// value code "80" for every third claim and a condition code for every
// fourth. Prints both times and their ratio; the conversion is meant to take
// at most twice the copy.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "context/call.h"
#include "context/engine_instance.h"
#include "convert/claim_day_counts.h"
#include "replace/common_field_copy.h"
#include "tools/schema_history.h"
#include "xbase/index_calls.h"
#include "xbase/table_calls.h"

namespace {

using namespace tabmend;

constexpr int kUpdate = 153;
constexpr long long kFirstClaim = 2147000000LL;

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Creates the table of `shape` at `path`, fills it through `fill` (called
// with the table and the record's index after each blank append) and builds
// its index once, after the records.
template <typename Fill>
bool Make(xbase::Engine* e, const tools::TableShape& shape, const std::string& path, long records,
          Fill fill) {
  xbase::Table* t = xbase::d4create(e, path + ".dbf", shape.fields);
  if (t == nullptr) return false;
  bool ok = true;
  for (long i = 0; ok && i < records; ++i) {
    ok = xbase::d4appendBlank(t) == 0 && fill(t, i) &&
         xbase::d4writeLow(t, xbase::d4recNoLow(t), 0, 1) == 0;
  }
  xbase::Index* index = ok ? xbase::i4create(t, path + ".mdx", shape.tags) : nullptr;
  ok = ok && index != nullptr && xbase::i4close(index) == 0;
  return xbase::d4close(t) == 0 && ok;
}

bool Set(xbase::Table* t, const char* field, const std::string& value) {
  return xbase::f4assign(xbase::d4field(t, field), value) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const long claims = argc > 1 ? std::atol(argv[1]) : 200000;
  tools::SchemaHistory history;
  std::string error;
  if (!history.Load(TABMEND_SCHEMA_HISTORY, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const bool keep = argc > 2;
  const std::filesystem::path dir =
      keep ? std::filesystem::path(argv[2])
           : std::filesystem::temp_directory_path() / ("tabmend-day-counts-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "old");
  std::filesystem::create_directories(dir / "new");
  // As the update names its folders.
  const std::string old_dir = (dir / "old").string() + "\\";
  const std::string new_dir = (dir / "new").string() + "\\";

  context::ModuleState state;
  context::Call call{platform::SystemOs(), state};
  if (!context::OpenEngine(call)) return 1;
  xbase::Engine* e = state.EngineHandle;

  const auto claim = [](long i) { return std::to_string(kFirstClaim + i); };
  bool ok = Make(e, history.Before("bcclaim", kUpdate), old_dir + "bcclaim", claims,
                 [&](xbase::Table* t, long i) {
                   return Set(t, "CLAIM", claim(i)) &&
                          Set(t, "C_COVDAYS", std::to_string(i % 5)) &&
                          Set(t, "C_NCOVDAY", std::to_string(i % 3)) &&
                          Set(t, "C_CODAYS", i % 7 == 0 ? "2" : "0") &&
                          Set(t, "C_LTRDAYS", i % 11 == 0 ? "1" : "0") &&
                          Set(t, "C_PATID", "P" + std::to_string(i % 5000));
                 });
  // Every third claim has a value code 80, every fourth a condition code.
  const long codes = claims / 3 + claims / 4;
  ok = ok && Make(e, history.Before("bcccodes", kUpdate), old_dir + "bcccodes", codes, [&](xbase::Table* t, long i) {
                    const bool value = i < claims / 3;
                    return Set(t, "CD_CLAIM", claim(value ? i * 3 : (i - claims / 3) * 4)) &&
                           Set(t, "CD_TYPE", value ? "V" : "C") && Set(t, "CD_SEQ", "01") &&
                           Set(t, "CD_CODE", value ? "80" : "A1") &&
                           Set(t, "CD_AMOUNT", value ? "9" : "");
                  });
  for (const char* table : {"bcclaim", "bcccodes"}) {
    ok = ok && Make(e, history.After(table, kUpdate), new_dir + table, 0,
                    [](xbase::Table*, long) { return true; });
  }
  if (!ok) {
    std::fprintf(stderr, "cannot write the tables\n");
    return 1;
  }

  auto start = std::chrono::steady_clock::now();
  for (const char* table : {"bcclaim", "bcccodes"}) {
    ok = ok && replace::CopyCommonFields(e, old_dir, new_dir, table) == replace::CopyAnswer::kCopied;
  }
  const double copy = Since(start);
  start = std::chrono::steady_clock::now();
  ok = ok && convert::ConvertClaimDayCounts(call, old_dir, new_dir);
  const double conversion = Since(start);

  // Every claim with a count not 0 has its codes now: count the records.
  long records = 0;
  if (xbase::Table* t = xbase::d4open(e, new_dir + "bcccodes.dbf")) {
    records = xbase::d4recCount(t);
    xbase::d4close(t);
  }
  context::CloseEngine(call);
  if (!keep) std::filesystem::remove_all(dir);
  if (!ok) {
    std::fprintf(stderr, "copy or conversion failed\n");
    return 1;
  }
  std::printf("claims %ld, code records %ld before, %ld after\n", claims, codes, records);
  std::printf("common field copy of bcclaim and bcccodes: %.3f s\n", copy);
  std::printf("claim day count conversion:                %.3f s (%.2f times the copy)\n",
              conversion, copy > 0 ? conversion / copy : 0.0);
  return 0;
}
