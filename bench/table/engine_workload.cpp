// A fixed workload through the engine calls, for checking that a change to
// the engine leaves the files it writes byte for byte the same:
//   engine_workload folder [access mode]
// Appends 30 000 records with numbers that are hard to print, memos and an
// index of eight tags (character, numeric, descending date with a FOR
// condition, unique, concatenations), changes and deletes records, copies
// them field by field into a table of other types, walks a tag, and reopens
// to change more. Run it from two builds into two folders and compare
// w.dbf, w.dbt, w.mdx, c.dbf and c.dbt; only the date bytes of the headers
// (.dbf bytes 1-3, .mdx bytes 44-46) may differ. Access mode 0 (shared) also
// runs the index with its small cache, so that blocks are evicted.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>
#include "platform/os.h"
#include "xbase/index_calls.h"
#include "xbase/table_calls.h"
using namespace tabmend;
using namespace tabmend::xbase;
// Joins texts (a literal + std::string trips a false -Wrestrict of g++ 12 at -O3).
static std::string Cat(std::initializer_list<std::string_view> parts) {
  std::string s;
  for (std::string_view p : parts) s.append(p);
  return s;
}
static const std::vector<FieldSpec> kF = {
    {"NAME", 'C', 20, 0}, {"AMT", 'N', 12, 2}, {"QTY", 'N', 8, 0}, {"RATE", 'F', 15, 5},
    {"WHEN", 'D', 8, 0},  {"OK", 'L', 1, 0},   {"NOTE", 'M', 10, 0}, {"BIG", 'N', 20, 4},
    {"CODE", 'C', 6, 0}};
static const std::vector<TagDefinition> kT = {
    {"NAME", "UPPER(NAME)", "", false, false},
    {"AMT", "AMT", "", false, false},
    {"COMBO", "STR(QTY,6)+CODE+STR(AMT,9,1)", "", false, false},
    {"WHEN", "WHEN", "OK", false, true},
    {"RATE", "STR(RATE,12,3)", "", true, false},
    {"QTY", "QTY", "QTY > 10", false, false},
    {"TRIMMED", "TRIM(CODE)+NAME", "", false, false},
    {"BIGK", "BIG", "", false, false},
};
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: engine_workload folder [access mode]\n");
    return 2;
  }
  std::string dir = argv[1];
  int mode = argc > 2 ? std::atoi(argv[2]) : 1;
  Engine* e = code4initP(platform::SystemOs());
  code4autoOpen(e, 0);
  code4accessMode(e, mode);
  code4optimizeWrite(e, -1);
  Table* t = d4create(e, Cat({dir, "/w.dbf"}), kF);
  Index* ix = i4create(t, "", kT);
  if (!t || !ix) { std::printf("create failed\n"); return 1; }
  const double tricky[] = {0.1, 0.2, 0.3, 2.675, 1.005, -0.5, -2.5, 1e15 + 0.25, 123456.789, 1e-7, 5e-324,
                           9999999.995, -0.0, 0.0, 1e20, 4503599627370497.0, 0.125, 1.0 / 3, 2.0 / 3,
                           99999999.999, 1234.5678, -1234.5678, 3.14159265358979, 1e9 + 0.5};
  const int nt = sizeof tricky / sizeof tricky[0];
  for (long i = 1; i <= 30000; ++i) {
    d4appendBlank(t);
    std::string n = std::to_string(i);
    f4assign(d4field(t, "NAME"), Cat({i % 3 ? "name " : "Name ", std::to_string((i * 7919) % 5003)}));
    double v = i % 5 == 0 ? tricky[i % nt] * (i % 7 - 3) : static_cast<double>((i * 104729) % 1000000) / 100.0;
    if (i % 11 == 0) v = v / 7.0;
    f4assignDouble(d4field(t, "AMT"), v);
    f4assignInt(d4field(t, "QTY"), (i * 31) % 97 - 20);
    f4assignDouble(d4field(t, "RATE"), tricky[(i / 3) % nt] * (i % 2 ? 1 : -3.7));
    f4assign(d4field(t, "WHEN"), i % 9 == 0 ? "" : Cat({"2024", i % 12 < 9 ? "0" : "", std::to_string(i % 12 + 1), "15"}));
    f4assign(d4field(t, "OK"), i % 4 == 0 ? "F" : (i % 4 == 1 ? "T" : (i % 4 == 2 ? "y" : " ")));
    if (i % 17 == 0) f4memoAssign(d4field(t, "NOTE"), Cat({"memo ", n, std::string(i % 600, 'x')}));
    f4assignDouble(d4field(t, "BIG"), tricky[i % nt] * 1e6 + i);
    f4assign(d4field(t, "CODE"), i % 13 == 0 ? "  " : Cat({"C", std::to_string(i % 1000)}));
    if (i % 1000 == 0) d4writeLow(t, d4recNoLow(t), 0, 1);
  }
  d4writeLow(t, d4recNoLow(t), 0, 1);
  // Changes: numbers, texts, deletes, memo rewrites.
  for (long r = 1; r <= 30000; r += 7) {
    d4go(t, r);
    f4assignDouble(d4field(t, "AMT"), f4double2(d4field(t, "AMT")) * 1.5 + 0.005);
    if (r % 3 == 0) f4assign(d4field(t, "NAME"), Cat({"changed ", std::to_string(r)}));
    if (r % 5 == 0) d4delete(t);
    if (r % 34 == 0) f4memoAssign(d4field(t, "NOTE"), Cat({"new memo ", std::to_string(r)}));
    f4assignField(d4field(t, "CODE"), d4field(t, "QTY"));
  }
  // Copy into a second table with converted types.
  std::vector<FieldSpec> g = {{"NAME", 'C', 10, 0}, {"AMT", 'N', 8, 1}, {"QTY", 'C', 5, 0}, {"RATE", 'N', 10, 4},
                              {"WHEN", 'C', 8, 0}, {"OK", 'C', 1, 0},  {"NOTE", 'M', 10, 0}, {"BIG", 'N', 20, 4},
                              {"CODE", 'N', 6, 0}};
  Table* c = d4create(e, Cat({dir, "/c.dbf"}), g);
  for (int rc = d4top(t); rc == 0; rc = d4skip(t, 1)) {
    d4appendBlank(c);
    for (int j = 1; j <= d4numFields(t); ++j) f4assignField(d4fieldJ(c, j), d4fieldJ(t, j));
  }
  d4close(c);
  // Walk and seek in tag order, then pack and reindex.
  d4tagSelectP(t, d4tag(t, "COMBO"));
  long sum = 0;
  for (int rc = d4top(t); rc == 0; rc = d4skip(t, 1)) sum += d4recNoLow(t);
  d4tagSelectP(t, nullptr);
  std::printf("walk %ld\n", sum);
  i4close(ix);
  d4close(t);
  t = d4open(e, Cat({dir, "/w.dbf"}));
  ix = i4open(t, Cat({dir, "/w.mdx"}));
  for (long r = 2; r <= 30000; r += 13) {
    d4go(t, r);
    f4assignInt(d4field(t, "QTY"), r % 50);
  }
  i4close(ix);
  d4close(t);
  std::printf("done\n");
  code4initUndo(e);
  return 0;
}
