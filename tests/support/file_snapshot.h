// Every file below a folder with its bytes, by its path below the folder:
// for checking that a run left a folder exactly as it was.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace tabmend::testing {

using FileSnapshot = std::map<std::string, std::string>;

// Empty when `native_root` does not exist.
FileSnapshot SnapshotFiles(const std::string& native_root);

// The files that differ, so that a failure stays readable: "+name" only in
// `actual`, "-name" only in `expected`, "~name" with other bytes.
std::vector<std::string> Differences(const FileSnapshot& actual, const FileSnapshot& expected);

}  // namespace tabmend::testing
