// How fast the common-field copy carries records into a new structure.
// Usage: common_field_copy_bench [RECORDS] (default 100000). Writes a table
// of RECORDS records (character, number, date and memo fields; every tenth
// record deleted) to a temporary folder, copies it into a wider structure
// with two tags, and prints the time and the rate.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "replace/common_field_copy.h"
#include "xbase/index_calls.h"
#include "xbase/opened_table.h"
#include "xbase/table_calls.h"

namespace {

using namespace tabmend;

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
           xbase::f4assignDouble(xbase::d4field(t, "AMOUNT"), i * 0.25) == 0 &&
           xbase::f4assign(xbase::d4field(t, "BORN"), "19700101") == 0 &&
           (i % 4 != 0 || xbase::f4memoAssign(xbase::d4field(t, "NOTE"), "note " + std::to_string(i)) == 0) &&
           (i % 10 != 0 || xbase::d4delete(t) == 0) &&
           xbase::d4writeLow(t, xbase::d4recNoLow(t), 0, 1) == 0;
    }
    if (index != nullptr) xbase::i4close(index);
  }
  return xbase::d4close(t) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  const long records = argc > 1 ? std::atol(argv[1]) : 100000;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tabmend-copy-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "old");
  std::filesystem::create_directories(dir / "new");
  platform::Os& os = platform::SystemOs();
  xbase::Engine* e = xbase::code4initP(os);
  xbase::code4autoOpen(e, 0);
  xbase::code4accessMode(e, 1);
  xbase::code4optimizeWrite(e, -1);
  const std::string old_dir = (dir / "old").string() + "/";
  const std::string new_dir = (dir / "new").string() + "/";
  bool ok = Make(e, old_dir + "t",
                 {{"ID", 'C', 7}, {"NAME", 'C', 30}, {"AMOUNT", 'N', 10, 2}, {"BORN", 'D'},
                  {"NOTE", 'M'}, {"GONE", 'C', 4}},
                 records);
  ok = ok && Make(e, new_dir + "t",
                  {{"ID", 'C', 10}, {"NAME", 'C', 60}, {"AMOUNT", 'N', 12, 3}, {"BORN", 'D'},
                   {"NOTE", 'M'}, {"ADDED", 'C', 8}},
                  0);
  if (!ok) {
    std::fprintf(stderr, "cannot write the tables\n");
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  const replace::CopyAnswer answer = replace::CopyCommonFields(e, old_dir, new_dir, "t");
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The rebuilt tag must hold one key per record carried over.
  long keys = 0;
  if (answer == replace::CopyAnswer::kCopied) {
    xbase::OpenedTable opened(e);
    xbase::Table* t = opened.Open(new_dir + "t.dbf", new_dir + "t.mdx") ? opened.table() : nullptr;
    if (t != nullptr && xbase::d4tagSelectP(t, xbase::i4tag(opened.index(), "BY_ID")) == 0) {
      for (int r = xbase::d4top(t); r == 0; r = xbase::d4skip(t, 1)) ++keys;
    }
  }
  xbase::code4initUndo(e);
  std::filesystem::remove_all(dir);
  if (answer != replace::CopyAnswer::kCopied || keys != records - records / 10) {
    std::fprintf(stderr, "copy failed (%ld keys)\n", keys);
    return 1;
  }
  std::printf("common field copy: %ld records (%ld deleted) in %.3f s, %.0f records/s\n", records,
              records / 10, seconds, seconds > 0 ? records / seconds : 0.0);
  return 0;
}
