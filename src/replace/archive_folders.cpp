/*
 * Turns the archive folders the search finds into the folder list of one update: names made
 * relative to the data directory, filtered by the marker file, with the data directory's own entry
 * put in front.
 */
#include "replace/archive_folders.h"

#include "context/archive_folders.h"

namespace tabmend::replace {

void FindArchiveFolders(platform::Os& os, const std::string& data_dir,
                        const std::string& table_file, FolderList* list) {
  list->clear();
  for (const std::string& folder : context::ArchiveFolders(os, data_dir)) {
    // Cutting by length alone works only while the paths found begin with `data_dir` as passed.
    list->push_back({folder.substr(data_dir.size())});
  }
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
