// Putting files into a live folder so that each appears whole or not at all:
// the bytes go in under a staging name that no table lookup matches, are
// flushed, and only then take the file's own name by a rename.
#pragma once

#include <string>
#include <vector>

#include "platform/os.h"

namespace tabmend::replace {

// "submit.dbf" -> "submit.~bf": the extension's first letter becomes "~".
// A table base has at most eight characters, so the staging name is its own
// 8.3 short name and matches neither "*.dbf", "*.dbt" nor "*.mdx" in either
// form; no table open, listing or index lookup finds it.
std::string StagingName(const std::string& name);

// Opens the file at `path` and flushes it (File::Flush: its bytes reach the
// disk); false when either fails.
bool FlushFileAt(platform::Os& os, const std::string& path);

struct Placement {
  std::string from;    // full path of the source file
  std::string folder;  // live folder, ending in "\"
  std::string name;    // the file's name there
};

// Copies every source under its staging name into its folder and flushes
// it; once all are whole, replaces each file of the name (removing it where
// present) by its staged copy, in order, and syncs the folders. False at the
// first failure with `*failed` naming the file; a file of the name is never
// removed before every staged copy is whole and durable.
bool PlaceWhole(platform::Os& os, const std::vector<Placement>& files, std::string* failed);

// Removes the staged copies of every table file of `base` from `folder`
// where present; false when one stays.
bool RemoveStaged(platform::Os& os, const std::string& folder, const std::string& base);

}  // namespace tabmend::replace
