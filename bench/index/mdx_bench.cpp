// Index engine figures for a table of N records (argument, default
// 1000000) with three tags: a 10-character claim key, a 16-character
// composite key and a numeric key. Each figure comes with a floor measured
// in the same run:
//   reindex       against `sort` of the same keys written to a text file
//   appends       with the three tags against the same table without them
//   random seeks  block and file reads per seek (cold and warm), and seeks per second
//   tag walk      against a sequential read of the .mdx
// Claim numbers are scattered by default; "ascending" appends them in claim
// order, as the conversions do when they walk the claims.
// Usage: mdx_bench [records [ascending]]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_setup.h"
#include "claims_table.h"
#include "peak_memory.h"
#include "platform/os.h"
#include "xbase/index_calls.h"
#include "xbase/table_calls.h"

using namespace tabmend;
using namespace tabmend::xbase;

namespace {

using bench::Now;

using bench::PeakKb;

bool g_ascending = false;

long ClaimOf(long i, long n) { return bench::ClaimOf(i, n, g_ascending); }

double Fill(Table* t, long n) {
  double start = Now();
  if (!bench::FillClaims(t, n, g_ascending)) return -1;
  return Now() - start;
}

}  // namespace

int main(int argc, char** argv) {
  long n = argc > 1 ? std::atol(argv[1]) : 1000000;
  if (n < 10) n = 10;
  g_ascending = argc > 2 && std::string(argv[2]) == "ascending";
  bench::ScratchFolder folder("tabmend-mdx-bench");
  const std::filesystem::path dir = folder.path();
  const std::string win = folder.path();
  Engine* engine = bench::SoleWriterEngine();
  int rc = 1;
  do {
    // Appending without and with the three tags.
    Table* plain = d4create(engine, win + "plain.dbf", bench::kClaimFields);
    if (plain == nullptr) break;
    double t_plain = Fill(plain, n);
    d4close(plain);
    Table* t = d4create(engine, win + "claims.dbf", bench::kClaimFields);
    Index* index = t ? i4create(t, "", bench::kClaimTags) : nullptr;
    if (index == nullptr) break;
    double t_indexed = Fill(t, n);
    if (t_plain < 0 || t_indexed < 0) break;
    std::printf("records                %ld (claims %s)\n", n, g_ascending ? "ascending" : "scattered");
    std::printf("append, no index       %.3f s  %.0f records/s\n", t_plain, n / t_plain);
    std::printf("append, three tags     %.3f s  %.0f records/s  ratio %.2f\n", t_indexed, n / t_indexed,
                t_indexed / t_plain);

    // Reindex against sort of the same keys.
    {
      std::ofstream keys(dir / "keys.txt");
      static const char* kPadded[] = {"MSCP", "FACC", "REFC", "V   "};
      for (long i = 1; i <= n; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "%10ld\n%10ld%s%2ld\n%.2f\n", ClaimOf(i, n), ClaimOf(i, n),
                      kPadded[i % 4], bench::SeqOf(i), bench::AmountOf(i));
        keys << line;
      }
    }
    double s0 = Now();
    std::string sort = "LC_ALL=C sort '" + (dir / "keys.txt").string() + "' -o '" + (dir / "sorted.txt").string() + "'";
    if (std::system(sort.c_str()) != 0) break;
    double t_sort = Now() - s0;
    long peak_before = PeakKb();
    double r0 = Now();
    if (d4reindex(t) != 0) break;
    double t_reindex = Now() - r0;
    std::printf("sort of the keys       %.3f s\n", t_sort);
    std::printf("reindex                %.3f s  ratio %.2f  peak memory %ld kB -> %ld kB\n", t_reindex,
                t_reindex / t_sort, peak_before, PeakKb());

    // Random seeks on existing keys.
    MdxIndex* mdx = i4file(index);
    Tag* by_type = d4tag(t, "BY_TYPE");
    d4tagSelectP(t, by_type);
    // Right after the rebuild, then again once the index blocks they need
    // are in memory: what is left is the record's own read.
    std::mt19937 rng(1);
    long seeks = std::min<long>(n, 200000);
    for (const char* pass : {"random seeks", "random seeks, again"}) {
      std::uint64_t reads0 = mdx->block_reads();
      const long calls0 = bench::ReadCalls();
      double k0 = Now();
      long found = 0;
      for (long s = 0; s < seeks; ++s) {
        long i = 1 + static_cast<long>(rng() % static_cast<unsigned long>(n));
        char key[16];
        std::snprintf(key, sizeof key, "%10ld", ClaimOf(i, n));
        if (d4seek(t, key) == 0) ++found;
      }
      double t_seek = Now() - k0;
      const long calls = bench::ReadCalls() - calls0;
      std::printf("%-22s %ld in %.3f s  %.0f seeks/s  %.2f block reads each, %.2f file reads each (found %ld)\n",
                  pass, seeks, t_seek, seeks / t_seek, static_cast<double>(mdx->block_reads() - reads0) / seeks,
                  static_cast<double>(calls) / seeks, found);
    }

    // Walking a tag against reading the .mdx from end to end.
    mdx->Flush();
    std::vector<std::pair<std::string, std::uint32_t>> entries;
    std::string error;
    double w0 = Now();
    if (!by_type->Walk(&entries, &error)) break;
    double t_walk = Now() - w0;
    double d0 = Now();
    long walked = 0;
    for (int r2 = d4top(t); r2 == 0; r2 = d4skip(t, 1)) ++walked;
    double t_table_walk = Now() - d0;
    auto file = platform::SystemOs().OpenFile(win + "claims.mdx", platform::OpenMode::kRead, platform::Share::kAll, nullptr);
    std::uint64_t size = 0;
    file->Size(&size);
    std::vector<char> buffer(1 << 16);
    double f0 = Now();
    for (std::uint64_t at = 0; at < size; at += buffer.size()) {
      std::size_t got = 0;
      file->ReadAt(at, buffer.data(), buffer.size(), &got);
    }
    double t_read = Now() - f0;
    std::printf("read of the .mdx       %.3f s  (%llu bytes)\n", t_read, static_cast<unsigned long long>(size));
    std::printf("tag walk (index only)  %.3f s  %zu entries  ratio %.2f\n", t_walk, entries.size(), t_walk / t_read);
    std::printf("tag walk (d4top/skip)  %.3f s  %ld records  ratio %.2f\n", t_table_walk, walked, t_table_walk / t_read);
    std::printf("caches, peak           %.1f MB of the instance's budget of %.0f MB\n",
                engine->cache_budget.peak() / 1048576.0, engine->cache_budget.limit() / 1048576.0);
    i4close(index);
    d4close(t);
    rc = 0;
  } while (false);
  if (rc != 0) std::printf("failed: %s\n", error4text(engine, engine->error_code).c_str());
  code4initUndo(engine);
  return rc;
}
