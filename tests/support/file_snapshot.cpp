#include "support/file_snapshot.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace tabmend::testing {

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

}  // namespace tabmend::testing
