// The claim archive folders of one update: those of the installation's
// archive folders (context/archive_folders.h, the one search every part of
// the system uses) that hold the update's marker table, named relative to
// the data directory.
#pragma once

#include <string>

#include "platform/os.h"
#include "replace/folder_list.h"

namespace tabmend::replace {

// Empties `list` and fills it with the archive folders below `data_dir`
// (which ends in "\") that hold `table_file` (a file name with its
// extension, such as "bcclaim.dbf"), unmarked, as root + "\" + name + "\":
// the roots in order, each in the order the directory listing gives. Only
// direct sub-folders of a root count; hidden and system entries are never
// listed. The data directory is not added.
void FindArchiveFolders(platform::Os& os, const std::string& data_dir,
                        const std::string& table_file, FolderList* list);

// The folder list of an update: "" and then every archive folder that holds
// `marker_file`, all unmarked.
FolderList ClaimFolderList(platform::Os& os, const std::string& data_dir,
                           const std::string& marker_file);

}  // namespace tabmend::replace
