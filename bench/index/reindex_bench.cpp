// A reindex on its own, for measuring the peak memory of the process:
//   reindex_bench make FOLDER [records]   writes claims.dbf/.mdx (default 1000000 records)
//   reindex_bench reindex FOLDER          opens it and rebuilds its three tags
// Run the second under /usr/bin/time -v for its maximum resident size; it
// also prints the time, the peak resident size it saw itself and the peak
// of the engine's cache budget.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "claims_table.h"
#include "peak_memory.h"
#include "platform/os.h"

using namespace tabmend;
using namespace tabmend::xbase;

namespace {

using bench::PeakKb;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: reindex_bench make|reindex FOLDER [records]\n");
    return 2;
  }
  const std::string mode = argv[1], path = std::string(argv[2]) + "/claims.dbf";
  Engine* engine = code4initP(platform::SystemOs());
  code4accessMode(engine, 1);
  code4optimizeWrite(engine, -1);
  int rc = 1;
  if (mode == "make") {
    code4autoOpen(engine, 0);
    const long n = argc > 3 ? std::atol(argv[3]) : 1000000;
    Table* t = d4create(engine, path, bench::kClaimFields);
    if (t != nullptr && i4create(t, "", bench::kClaimTags) != nullptr && bench::FillClaims(t, n, false)) rc = 0;
    if (t != nullptr && d4close(t) != 0) rc = 1;
  } else {
    code4autoOpen(engine, 0);
    const long before = PeakKb();
    const auto start = std::chrono::steady_clock::now();
    Table* t = d4open(engine, path);
    Index* index = t != nullptr ? i4open(t, std::string(argv[2]) + "/claims.mdx") : nullptr;
    if (index != nullptr && d4reindex(t) == 0 && i4close(index) == 0 && d4close(t) == 0) rc = 0;
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (rc == 0) {
      std::printf("reindex %.3f s, peak resident %ld kB (%ld kB before opening), cache budget peak %zu kB\n", s,
                  PeakKb(), before, engine->cache_budget.peak() / 1024);
    }
  }
  if (rc != 0) std::fprintf(stderr, "failed: %s\n", error4text(engine, engine->error_code).c_str());
  code4initUndo(engine);
  return rc;
}
