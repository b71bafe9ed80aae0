// Any bytes as the old table's .dbf: the common-field copy must end, with
// an answer, without crashing or reading outside the file. The old table's
// index and the empty new table are written once; the seed is the clean
// old table (written as seed.dbf beside them on the first run).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "replace/common_field_copy.h"
#include "xbase/index_calls.h"
#include "xbase/table_calls.h"

namespace {

using namespace tabmend;

struct Setup {
  std::string dir;
  xbase::Engine* engine = nullptr;

  Setup() {
    // The process id keeps fuzzers running in parallel out of each other's files.
    dir = (std::filesystem::temp_directory_path() /
           ("tabmend-copy-fuzz-" + std::to_string(::getpid())))
              .string();
    std::filesystem::create_directories(dir + "/old");
    std::filesystem::create_directories(dir + "/new");
    engine = xbase::code4initP(platform::SystemOs());
    xbase::code4autoOpen(engine, 0);
    xbase::code4accessMode(engine, 1);
    // Five fields are common but differ in size: NAME shrinks from 20 to 10, AMOUNT grows from 9,2
    // to 12,3. FLAG is only in the old table, ADDED only in the new.
    Make(dir + "/old/t", {{"ID", 'C', 6}, {"NAME", 'C', 20}, {"AMOUNT", 'N', 9, 2},
                          {"BORN", 'D'}, {"NOTE", 'M'}, {"FLAG", 'L'}},
         5);
    Make(dir + "/new/t", {{"ID", 'C', 8}, {"NAME", 'C', 10}, {"AMOUNT", 'N', 12, 3},
                          {"BORN", 'D'}, {"NOTE", 'M'}, {"ADDED", 'C', 3}},
         0);
    std::filesystem::copy_file(dir + "/old/t.dbf", dir + "/seed.dbf",
                               std::filesystem::copy_options::overwrite_existing);
    // Taken before any copy has run, while the new table still has no records.
    std::filesystem::copy_file(dir + "/new/t.dbf", dir + "/new.dbf",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(dir + "/new/t.dbt", dir + "/new.dbt",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(dir + "/new/t.mdx", dir + "/new.mdx",
                               std::filesystem::copy_options::overwrite_existing);
  }

  void Make(const std::string& path, const std::vector<xbase::FieldSpec>& fields, int records) {
    xbase::Table* t = xbase::d4create(engine, path + ".dbf", fields);
    xbase::Index* index = xbase::i4create(t, path + ".mdx", {{"BY_ID", "ID"}});
    for (int i = 1; i <= records; ++i) {
      xbase::d4appendBlank(t);
      xbase::f4assign(xbase::d4field(t, "ID"), std::to_string(i));
      xbase::f4assign(xbase::d4field(t, "NAME"), "name " + std::to_string(i));
      xbase::f4memoAssign(xbase::d4field(t, "NOTE"), "memo " + std::to_string(i));
      // With 5 records, the seed holds four live ones and one deleted.
      if (i == 3) xbase::d4delete(t);
      xbase::d4writeLow(t, xbase::d4recNoLow(t), 0, 1);
    }
    xbase::i4close(index);
    xbase::d4close(t);
  }
};

// Truncating drops the tail of a longer previous input; the temporary stream closes at the end of
// the statement, before the copy opens the file.
void Write(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Setup setup;
  Write(setup.dir + "/old/t.dbf", data, size);
  // A fresh empty target every time.
  for (const char* ext : {".dbf", ".dbt", ".mdx"}) {
    std::filesystem::copy_file(setup.dir + "/new" + ext, setup.dir + "/new/t" + ext,
                               std::filesystem::copy_options::overwrite_existing);
  }
  replace::CopyCommonFields(setup.engine, setup.dir + "/old/", setup.dir + "/new/", "t");
  // The engine outlives this input, so an open table would carry over into the next.
  if (!setup.engine->open_tables.empty()) std::abort();  // a table left open
  return 0;
}
