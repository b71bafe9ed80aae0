// The claim archive folders of an installation: the direct sub-directories
// of the archive roots below the data directory. Claims archived there keep
// the structure of the live claim tables, so updates of claim tables and the
// reindex entry visit them too.
#pragma once

#include <string>
#include <vector>

#include "platform/os.h"
#include "replace/folder_list.h"

namespace tabmend::replace {

// Searched in this order.
inline constexpr const char* kArchiveRoots[] = {"archub92", "arch1500"};

// Every archive folder, relative to `data_dir` (which ends in "\"): for each
// root in order, the sub-directories in the order the directory listing
// gives them, as root + "\" + name + "\". Deeper levels, plain files and
// "." and ".." are left out; so are hidden and system entries, which the
// listing never returns. A missing root adds nothing.
std::vector<std::string> ListArchiveFolders(platform::Os& os, const std::string& data_dir);

// Empties `list` and fills it with the archive folders that hold
// `table_file` (a file name with its extension, such as "bcclaim.dbf"),
// unmarked. The data directory is not added.
void FindArchiveFolders(platform::Os& os, const std::string& data_dir,
                        const std::string& table_file, FolderList* list);

// The folder list of an update: "" and then every archive folder that holds
// `marker_file`, all unmarked.
FolderList ClaimFolderList(platform::Os& os, const std::string& data_dir,
                           const std::string& marker_file);

}  // namespace tabmend::replace
