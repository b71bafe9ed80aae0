// Every file below a folder with its bytes, by its path below the folder:
// for checking that a run left a folder exactly as it was.
#pragma once

#include <map>
#include <string>

namespace tabmend::testing {

using FileSnapshot = std::map<std::string, std::string>;

// Empty when `native_root` does not exist.
FileSnapshot SnapshotFiles(const std::string& native_root);

}  // namespace tabmend::testing
