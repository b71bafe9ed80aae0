// Which tables of an installation still have a structure older than the
// installed release expects: the update-needed tests of the updates that a
// run for that release would make, asked without running anything.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "context/call.h"
#include "engine/release_table.h"

namespace tabmend::engine {

// One table that at least one update would still replace.
struct OldTable {
  std::string folder;        // full path, ending in "\"
  std::string table;         // file name, e.g. "bcclaim.dbf"
  std::vector<int> updates;  // the updates whose tests say so, ascending
  bool brought_in = false;   // missing; a table introduction would copy it in
};

struct OldStructures {
  bool release_found = false;  // false: neither the text nor QUILLON.EXE gives one
  std::string release;         // "major.minor.release.build"
  FirstUpdate first;
  std::vector<OldTable> tables;  // in the order of the first update that names them
};

// The release as the update entry finds it (`version_text`, else the file
// version of QUILLON.EXE), and the tests of every update from its start
// number on, made on the folders the update would work on: the data
// directory and, for claim tables, the claim archive folders that hold the
// update's marker table. Table introductions count a missing new table of a
// claim folder. Uses the call's engine instance, which must be open; the
// tests only open tables.
OldStructures FindOldStructures(context::Call& call, std::string_view version_text);

}  // namespace tabmend::engine
