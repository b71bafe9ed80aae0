/*
 * Reads a folder tree into a map and compares two such maps by name and content.
 */
#include "support/file_snapshot.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace tabmend::testing {

// Only regular files are entered, so an empty subfolder leaves no trace and an empty root gives
// the same result as a missing one.
FileSnapshot SnapshotFiles(const std::string& native_root) {
  FileSnapshot files;
  if (!std::filesystem::exists(native_root)) return files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(native_root)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    files[std::filesystem::relative(e.path(), native_root).generic_string()] =
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  return files;
}

// With a=1, b=2 in actual and a=9, c=3 in expected, the answer is ~a, +b, -c.
std::vector<std::string> Differences(const FileSnapshot& actual, const FileSnapshot& expected) {
  std::vector<std::string> out;
  for (const auto& [name, bytes] : actual) {
    auto it = expected.find(name);
    if (it == expected.end()) out.push_back("+" + name);
    else if (it->second != bytes) out.push_back("~" + name);
  }
  for (const auto& [name, bytes] : expected) {
    if (!actual.count(name)) out.push_back("-" + name);
  }
  return out;
}

}  // namespace tabmend::testing
