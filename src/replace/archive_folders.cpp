#include "replace/archive_folders.h"

namespace tabmend::replace {

std::vector<std::string> ListArchiveFolders(platform::Os& os, const std::string& data_dir) {
  std::vector<std::string> folders;
  std::vector<platform::DirEntry> entries;
  for (const char* root : kArchiveRoots) {
    if (!os.ListDirectory(data_dir + root + "\\", &entries)) continue;
    for (const platform::DirEntry& e : entries) {
      if (e.directory && e.name != "." && e.name != "..") {
        folders.push_back(std::string(root) + "\\" + e.name + "\\");
      }
    }
  }
  return folders;
}

void FindArchiveFolders(platform::Os& os, const std::string& data_dir,
                        const std::string& table_file, FolderList* list) {
  list->clear();
  for (std::string& name : ListArchiveFolders(os, data_dir)) list->push_back({std::move(name)});
  // From the last entry back, so that removing one leaves the rest in place.
  for (std::size_t i = list->size(); i-- > 0;) {
    if (!os.IsFile(data_dir + (*list)[i].name + table_file)) list->erase(list->begin() + i);
  }
}

FolderList ClaimFolderList(platform::Os& os, const std::string& data_dir,
                           const std::string& marker_file) {
  FolderList list;
  FindArchiveFolders(os, data_dir, marker_file, &list);
  list.insert(list.begin(), FolderEntry{});
  return list;
}

}  // namespace tabmend::replace
