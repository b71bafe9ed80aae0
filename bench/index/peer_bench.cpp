// Our engine side by side with the dBASE tools users would pick instead, on
// the workloads they can do: python3-dbf (appending, scanning, copying into
// a new structure) and Perl's XBase (the same, and seeks in an .mdx that we
// wrote, through XBase::Index). Our copy is the one an update runs, which
// also rebuilds the target's index; the peers write no index. The same fields and values everywhere; the peers time
// themselves inside their interpreters, so that start-up is not counted.
//   peer_bench [records [seeks]]    defaults 100000 and 20000
// Prints our time, theirs and how many times slower they are. A peer that
// is not installed is reported and left out.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_setup.h"
#include "related_table.h"
#include "replace/common_field_copy.h"
#include "xbase/index_calls.h"
#include "xbase/table_calls.h"

using namespace tabmend;
using namespace tabmend::xbase;
using bench::Now;

namespace {

double Append(Table* t, long n) {
  const double start = Now();
  for (long i = 0; i < n; ++i) {
    if (!bench::AppendCharge(t, bench::ClaimKey(i), "ABC"[i % 3], i % 1000, i)) return -1;
  }
  if (d4unlock(t) != 0) return -1;
  return Now() - start;
}

// Every field of the current record, as the peers read them.
std::size_t ReadFields(Table* t) {
  std::size_t sink = 0;
  for (int j = 1; j <= d4numFields(t); ++j) {
    Field* f = d4fieldJ(t, j);
    sink += f4type(f) == 'N' ? static_cast<std::size_t>(f4double2(f)) : f4str(f).size();
  }
  return sink;
}

double Scan(Table* t, std::size_t* sink) {
  const double start = Now();
  for (int rc = d4top(t); rc == 0; rc = d4skip(t, 1)) *sink += ReadFields(t);
  return Now() - start;
}

double Seeks(Table* t, long seeks, long records, std::size_t* sink) {
  const double start = Now();
  for (long s = 0; s < seeks; ++s) {
    if (d4seek(t, bench::ClaimKey((s * 7919) % records)) != 0) return -1;
    *sink += ReadFields(t);
  }
  return Now() - start;
}

// The bench table in a new structure: three fields widened, one added.
const std::vector<FieldSpec> kNewFields = {
    {"CL_CLAIM", 'C', 10, 0}, {"CL_TYPE", 'C', 1, 0},   {"CL_SEQ", 'N', 5, 0},  {"CL_DATE", 'D', 8, 0},
    {"CL_AMOUNT", 'N', 14, 2}, {"CL_TEXT", 'C', 60, 0}, {"CL_NOTE", 'C', 20, 0}};

// Carries "ours" from `base` into an empty table of the new structure in
// `base`/copy, as an update does.
double Copy(Engine* engine, const std::string& base) {
  const std::string to = base + "copy/";
  std::filesystem::create_directories(to);
  Table* t = d4create(engine, to + "ours.dbf", kNewFields);
  if (t == nullptr) return -1;
  Index* index = i4create(t, "", {{"CL_CLAIM", "CL_CLAIM", "", false, false}});
  if (index == nullptr || i4close(index) != 0 || d4close(t) != 0) return -1;
  const double start = Now();
  if (replace::CopyCommonFields(engine, base, to, "ours") != replace::CopyAnswer::kCopied) return -1;
  return Now() - start;
}

// Runs a peer and reads the seconds it reports; negative when it failed.
double Peer(const std::string& command) {
  FILE* p = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (p == nullptr) return -1;
  double seconds = -1;
  long records = 0;
  if (std::fscanf(p, "seconds %lf records %ld", &seconds, &records) != 2) seconds = -1;
  return ::pclose(p) == 0 ? seconds : -1;
}

void Row(const char* workload, double ours, double theirs) {
  if (theirs < 0) {
    std::printf("%-40s %10.4f %10s %8s\n", workload, ours, "n/a", "");
  } else {
    std::printf("%-40s %10.4f %10.3f %7.1fx\n", workload, ours, theirs, theirs / ours);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const long n = std::max(10L, argc > 1 ? std::atol(argv[1]) : 100000);
  const long seeks = std::max(1L, argc > 2 ? std::atol(argv[2]) : std::min(n, 20000L));
  const std::string peers = TABMEND_PEERS_DIR;
  bench::ScratchFolder folder("tabmend-peer-bench");
  const std::string base = folder.path();
  Engine* engine = bench::SoleWriterEngine();
  int rc = 1;
  std::size_t sink = 0;
  do {
    Table* t = d4create(engine, base + "ours.dbf", bench::kRelatedFields);
    if (t == nullptr) break;
    const double append = Append(t, n);
    const double scan = Scan(t, &sink);
    Index* index = i4create(t, "", {{"CL_CLAIM", "CL_CLAIM", "", false, false}});
    if (append < 0 || index == nullptr) break;
    d4tagSelectP(t, d4tag(t, "CL_CLAIM"));
    const double seek = Seeks(t, seeks, n, &sink);
    if (seek < 0 || i4close(index) != 0 || d4close(t) != 0) break;
    const double copy = Copy(engine, base);
    if (copy < 0) break;

    const std::string py = "/usr/bin/python3 '" + peers + "/dbf_peer.py' ";
    const std::string pl = "perl '" + peers + "/xbase_peer.pl' ";
    const double py_append = Peer(py + "append '" + base + "py.dbf' " + std::to_string(n));
    const double py_scan = py_append < 0 ? -1 : Peer(py + "scan '" + base + "py.dbf'");
    const double pl_append = Peer(pl + "append '" + base + "pl.dbf' " + std::to_string(n));
    const double pl_scan = pl_append < 0 ? -1 : Peer(pl + "scan '" + base + "pl.dbf'");
    const double py_copy = py_append < 0 ? -1 : Peer(py + "copy '" + base + "py.dbf' '" + base + "pycopy.dbf'");
    const double pl_copy = pl_append < 0 ? -1 : Peer(pl + "copy '" + base + "pl.dbf' '" + base + "plcopy.dbf'");
    const double pl_seek = Peer(pl + "seek '" + base + "ours.dbf' '" + base + "ours.mdx' " + std::to_string(seeks));

    std::printf("records %ld, seeks %ld; seconds (peers timed inside their interpreters)\n", n, seeks);
    std::printf("%-40s %10s %10s %8s\n", "workload", "ours", "theirs", "slower");
    Row("append, python3-dbf", append, py_append);
    Row("append, Perl XBase", append, pl_append);
    Row("scan every field, python3-dbf", scan, py_scan);
    Row("scan every field, Perl XBase", scan, pl_scan);
    Row("copy into a new structure, python3-dbf", copy, py_copy);
    Row("copy into a new structure, Perl XBase", copy, pl_copy);
    Row("seek + read, Perl XBase::Index", seek, pl_seek);
    std::printf("(checksum %zu)\n", sink);
    rc = 0;
  } while (false);
  if (rc != 0) std::printf("failed: %s\n", error4text(engine, engine->error_code).c_str());
  code4initUndo(engine);
  return rc;
}
