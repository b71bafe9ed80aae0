// Opens arbitrary bytes as a table and its memo file, walks every record
// reading every field, then changes, appends and packs. Input: a 4-byte
// little-endian length n, n bytes of .dbf, the rest is the .dbt.
#include <cstddef>
#include <cstdint>
#include <string>

#include "memory_os.h"
#include "xbase/table_calls.h"

using namespace tabmend;
using namespace tabmend::xbase;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  std::size_t n = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<std::size_t>(data[3]) << 24);
  n = std::min(n, size - 4);
  fuzz::MemoryOs os;
  os.files["t.dbf"].assign(reinterpret_cast<const char*>(data + 4), n);
  os.files["t.dbt"].assign(reinterpret_cast<const char*>(data + 4 + n), size - 4 - n);

  Engine* engine = code4initP(os);
  code4autoOpen(engine, 0);
  code4accessMode(engine, 1);
  code4optimizeWrite(engine, -1);
  Table* t = d4open(engine, "t.dbf");
  if (t == nullptr) {
    // Every failure carries a text.
    if (engine->error_code >= 0 || error4text(engine, engine->error_code).empty()) __builtin_trap();
    code4initUndo(engine);
    return 0;
  }
  std::size_t sink = 0;
  long visited = 0;
  for (int rc = d4top(t); rc == r4success && visited <= d4recCount(t); rc = d4skip(t, 1), ++visited) {
    sink += static_cast<std::size_t>(d4deleted(t));
    for (int j = 1; j <= d4numFields(t); ++j) {
      Field* f = d4fieldJ(t, j);
      sink += f4str(f).size() + static_cast<std::size_t>(f4int(f));
      sink += static_cast<std::size_t>(f4double2(f) != 0.0);
      if (f4type(f) == 'M') sink += f4memoStr(f).size();
    }
  }
  if (visited > d4recCount(t)) __builtin_trap();  // a walk must end
  code4errorCode(engine, 0);
  // Writes on a hostile table: replace the first field of record 1, append,
  // copy field to field, delete and pack.
  if (d4top(t) == r4success) {
    Field* first = d4fieldJ(t, 1);
    f4assign(first, "fuzz");
    if (f4type(first) == 'M') f4memoAssign(first, std::string(700, 'm'));
    d4delete(t);
  }
  if (d4appendBlank(t) == r4success) {
    for (int j = 1; j <= d4numFields(t); ++j) f4assignDouble(d4fieldJ(t, j), -12.345);
    if (d4numFields(t) > 1) f4assignField(d4fieldJ(t, 1), d4fieldJ(t, 2));
  }
  d4pack(t);
  d4close(t);
  code4initUndo(engine);
  (void)sink;
  return 0;
}
