// The access pattern of the conversions: for each claim, a prefix seek by
// its 10-character claim key and a 1-character type in a related table with
// two tags, the next sequence number found (the largest sequence among the
// matches + 1), and a record appended and written with it. Prints records
// per second, and the ratio to the same appends into the same table without
// the index and without the seeks (the floor).
// Usage: conversion_bench [claims [scattered]]
//   claims     default 200000
//   scattered  claims come in a scattered order rather than ascending
// The related table starts with one record for every third claim, so that
// about a third of the seeks find a match to step over.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_setup.h"
#include "related_table.h"
#include "xbase/index/mdx_index.h"
#include "xbase/index_calls.h"
#include "xbase/table_calls.h"

using namespace tabmend;
using namespace tabmend::xbase;
using bench::Now;

namespace {

const std::vector<TagDefinition> kTags = {
    {"CLTYPSEQ", "CL_CLAIM+CL_TYPE+STR(CL_SEQ,3)", "", false, false},
    {"CL_DATE", "CL_DATE", "", false, false},
};

bool g_scattered = false;

std::string ClaimKey(long i, long n) { return bench::ClaimKey(g_scattered ? (i * 7919) % n : i); }

char TypeOf(long i) { return "ABC"[i % 3]; }

// The existing records: one for every third claim, sequence 1.
bool Seed(Table* t, long n) {
  for (long i = 0; i < n; i += 3) {
    if (!bench::AppendCharge(t, ClaimKey(i, n), TypeOf(i), 1, i)) return false;
  }
  return true;
}

// The conversion step for every claim; -1 on failure.
double Convert(Table* t, long n, bool seek) {
  Field* seq_field = d4field(t, "CL_SEQ");
  double start = Now();
  for (long i = 0; i < n; ++i) {
    const std::string claim = ClaimKey(i, n);
    const char type = TypeOf(i);
    long seq = 1;
    if (seek) {
      const std::string prefix = claim + type;
      for (int rc = d4seek(t, prefix); rc == 0; rc = d4seekNext(t, prefix)) {
        seq = std::max(seq, f4int(seq_field) + 1);
      }
    }
    if (!bench::AppendCharge(t, claim, type, seq, i)) return -1;
  }
  if (d4unlock(t) != 0) return -1;
  return Now() - start;
}

}  // namespace

int main(int argc, char** argv) {
  const long n = std::max(3L, argc > 1 ? std::atol(argv[1]) : 200000);
  g_scattered = argc > 2 && std::string(argv[2]) == "scattered";
  bench::ScratchFolder folder("tabmend-conversion-bench");
  const std::string base = folder.path();
  Engine* engine = bench::SoleWriterEngine();
  int rc = 1;
  do {
    Table* plain = d4create(engine, base + "plain.dbf", bench::kRelatedFields);
    if (plain == nullptr || !Seed(plain, n)) break;
    const double t_plain = Convert(plain, n, false);
    d4close(plain);
    Table* t = d4create(engine, base + "related.dbf", bench::kRelatedFields);
    Index* index = t ? i4create(t, "", kTags) : nullptr;
    if (index == nullptr || !Seed(t, n)) break;
    d4tagSelectP(t, d4tag(t, "CLTYPSEQ"));
    MdxIndex* mdx = i4file(index);
    const std::uint64_t reads0 = mdx->block_reads();
    const double t_convert = Convert(t, n, true);
    if (t_plain < 0 || t_convert < 0) break;
    std::printf("claims                 %ld (%s), related table %ld records after\n", n,
                g_scattered ? "scattered" : "ascending", d4recCount(t));
    std::printf("appends, no index      %.3f s  %.0f records/s\n", t_plain, n / t_plain);
    std::printf("seek + append, 2 tags  %.3f s  %.0f records/s  ratio %.2f  %.2f block reads a claim\n",
                t_convert, n / t_convert, t_convert / t_plain,
                static_cast<double>(mdx->block_reads() - reads0) / n);
    i4close(index);
    d4close(t);
    rc = 0;
  } while (false);
  if (rc != 0) std::printf("failed: %s\n", error4text(engine, engine->error_code).c_str());
  code4initUndo(engine);
  return rc;
}
