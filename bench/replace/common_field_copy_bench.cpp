// How fast the common-field copy carries records into a new structure,
// against `cp` of the source files.
// Usage: common_field_copy_bench [RECORDS [RUNS]] (default 100000, 1). Writes a table
// of RECORDS records (character, number, date, logical and memo fields;
// every tenth record deleted) with one tag to a temporary folder and copies
// it twice, each time into an empty table with one tag:
//   same fields   the common fields keep their type, width and decimals
//                 (one field dropped, one added): the bytes move as they are
//   changed       every common field but the date and the memo widened or
//                 given more decimals: each value is converted
// Prints the best time of RUNS copies of each (into a fresh target each
// time, not synced, as the update run copies; the machine may be shared), the rate, the ratio to the best of three
// `cp` runs of the source's .dbf, .dbt and .mdx, the best time of the
// target's index rebuild on its own, and the processor time of the fastest
// copy in user and in system mode.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "replace/common_field_copy.h"
#include "xbase/index_calls.h"
#include "xbase/opened_table.h"
#include "xbase/table_calls.h"

namespace {

using namespace tabmend;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// Processor time of this process so far, in our code and in the system's
// (which reads and writes the files' pages: what no change of ours removes).
struct CpuTime {
  double user = 0, system = 0;
};

CpuTime CpuNow() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return {u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6, u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6};
}

bool Make(xbase::Engine* e, const std::string& path, const std::vector<xbase::FieldSpec>& fields,
          long records) {
  xbase::Table* t = xbase::d4create(e, path + ".dbf", fields);
  if (t == nullptr) return false;
  bool ok = true;
  {
    xbase::Index* index = xbase::i4create(t, path + ".mdx", {{"BY_ID", "ID"}});
    ok = index != nullptr;
    for (long i = 1; ok && i <= records; ++i) {
      ok = xbase::d4appendBlank(t) == 0 &&
           xbase::f4assign(xbase::d4field(t, "ID"), std::to_string(1000000 + (i * 7919) % 1000000)) == 0 &&
           xbase::f4assign(xbase::d4field(t, "NAME"), "Name " + std::to_string(i)) == 0 &&
           xbase::f4assignDouble(xbase::d4field(t, "AMOUNT"), (i % 3 == 0 ? -0.25 : 0.25) * i) == 0 &&
           xbase::f4assignInt(xbase::d4field(t, "UNITS"), i % 1000) == 0 &&
           xbase::f4assign(xbase::d4field(t, "BORN"), "19700101") == 0 &&
           xbase::f4assign(xbase::d4field(t, "PAID"), i % 2 ? "T" : "F") == 0 &&
           (i % 4 != 0 || xbase::f4memoAssign(xbase::d4field(t, "NOTE"), "note " + std::to_string(i)) == 0) &&
           (i % 10 != 0 || xbase::d4delete(t) == 0) &&
           xbase::d4writeLow(t, xbase::d4recNoLow(t), 0, 1) == 0;
    }
    if (index != nullptr) xbase::i4close(index);
  }
  return xbase::d4close(t) == 0 && ok;
}

// The rebuild of the target's index alone, which every copy ends with: the
// share of the copy's time that no field work can take away.
double ReindexSeconds(xbase::Engine* e, const std::string& folder) {
  xbase::OpenedTable opened(e);
  if (!opened.Open(folder + "t.dbf", folder + "t.mdx")) return -1;
  const auto start = Clock::now();
  if (xbase::d4reindex(opened.table()) != 0) return -1;
  return opened.Close() ? Seconds(start) : -1;
}

// Keys in the target's tag: one per record carried over.
long CountKeys(xbase::Engine* e, const std::string& folder) {
  long keys = 0;
  xbase::OpenedTable opened(e);
  xbase::Table* t = opened.Open(folder + "t.dbf", folder + "t.mdx") ? opened.table() : nullptr;
  if (t != nullptr && xbase::d4tagSelectP(t, xbase::i4tag(opened.index(), "BY_ID")) == 0) {
    for (int r = xbase::d4top(t); r == 0; r = xbase::d4skip(t, 1)) ++keys;
  }
  return keys;
}

double BestCp(const std::string& from, const std::string& to) {
  const std::string command = "cp " + from + "t.dbf " + from + "t.dbt " + from + "t.mdx " + to;
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) return -1;
    best = std::min(best, Seconds(start));
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const long records = argc > 1 ? std::atol(argv[1]) : 100000;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tabmend-copy-bench-" + std::to_string(::getpid()));
  for (const char* sub : {"old", "same", "changed", "cp"}) std::filesystem::create_directories(dir / sub);
  platform::Os& os = platform::SystemOs();
  xbase::Engine* e = xbase::code4initP(os);
  xbase::code4autoOpen(e, 0);
  xbase::code4accessMode(e, 1);
  xbase::code4optimizeWrite(e, -1);
  const std::string old_dir = (dir / "old").string() + "/";
  struct Target {
    const char* name;
    std::string folder;
    std::vector<xbase::FieldSpec> fields;
  };
  std::vector<Target> targets = {
      {"same fields", (dir / "same").string() + "/",
       {{"ADDED", 'C', 8}, {"ID", 'C', 7}, {"NAME", 'C', 30}, {"AMOUNT", 'N', 10, 2}, {"UNITS", 'N', 4},
        {"BORN", 'D'}, {"PAID", 'L'}, {"NOTE", 'M'}}},
      {"changed", (dir / "changed").string() + "/",
       {{"ID", 'C', 10}, {"NAME", 'C', 60}, {"AMOUNT", 'N', 12, 3}, {"UNITS", 'N', 6, 1}, {"BORN", 'D'},
        {"PAID", 'C', 1}, {"NOTE", 'M'}, {"ADDED", 'C', 8}}},
  };
  bool ok = Make(e, old_dir + "t",
                 {{"ID", 'C', 7}, {"NAME", 'C', 30}, {"AMOUNT", 'N', 10, 2}, {"UNITS", 'N', 4}, {"BORN", 'D'},
                  {"PAID", 'L'}, {"NOTE", 'M'}, {"GONE", 'C', 4}},
                 records);
  for (const Target& t : targets) ok = ok && Make(e, t.folder + "t", t.fields, 0);
  if (!ok) {
    std::fprintf(stderr, "cannot write the tables\n");
    return 1;
  }
  const double cp = BestCp(old_dir, (dir / "cp").string() + "/");
  // As the update run copies: into working copies that are not put on disk
  // on the way (nor does `cp` put its copies there).
  xbase::code4durableFlush(e, 0);
  int status = 0;
  for (const Target& t : targets) {
    double seconds = 1e9, rebuild = 1e9;
    CpuTime cpu;  // of the fastest run
    replace::CopyAnswer answer = replace::CopyAnswer::kCopied;
    for (int run = 0; run < runs && answer == replace::CopyAnswer::kCopied; ++run) {
      if (run > 0 && !Make(e, t.folder + "t", t.fields, 0)) answer = replace::CopyAnswer::kFailed;
      if (answer != replace::CopyAnswer::kCopied) break;
      const CpuTime cpu_before = CpuNow();
      const auto start = Clock::now();
      answer = replace::CopyCommonFields(e, old_dir, t.folder, "t");
      const double took = Seconds(start);
      const CpuTime cpu_after = CpuNow();
      if (took < seconds) {
        seconds = took;
        cpu = {cpu_after.user - cpu_before.user, cpu_after.system - cpu_before.system};
      }
    }
    const long keys = answer == replace::CopyAnswer::kCopied ? CountKeys(e, t.folder) : -1;
    if (keys != records - records / 10) {
      std::fprintf(stderr, "%s: copy failed (%ld keys)\n", t.name, keys);
      status = 1;
      continue;
    }
    for (int run = 0; run < runs; ++run) rebuild = std::min(rebuild, ReindexSeconds(e, t.folder));
    std::printf("common field copy, %-11s %ld records (%ld deleted) in %.3f s, %.0f records/s, %.2fx cp"
                " (its index rebuild alone: %.3f s; processor: %.3f s ours, %.3f s the system's)\n",
                t.name, records, records / 10, seconds, seconds > 0 ? records / seconds : 0.0,
                cp > 0 ? seconds / cp : 0.0, rebuild, cpu.user, cpu.system);
  }
  std::printf("cp of the source files: %.3f s\n", cp);
  xbase::code4initUndo(e);
  std::filesystem::remove_all(dir);
  return status;
}
