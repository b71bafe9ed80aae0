/*
 * Lists the sub-folders of each archive parent; `data_dir` must end in a backslash, because the
 * parent's name is appended directly.
 */
#include "context/archive_folders.h"

namespace tabmend::context {

std::vector<std::string> ArchiveFolders(platform::Os& os, const std::string& data_dir) {
  std::vector<std::string> folders;
  std::vector<platform::DirEntry> entries;
  for (const char* parent : kArchiveParents) {
    const std::string root = data_dir + parent + "\\";
    if (!os.ListDirectory(root, &entries)) continue;
    for (const platform::DirEntry& e : entries) {
      // Without the name tests, the parent itself and the data directory would be returned.
      if (e.directory && e.name != "." && e.name != "..") folders.push_back(root + e.name + "\\");
    }
  }
  return folders;
}

}  // namespace tabmend::context
