// The folders one update or restore works on: relative to the data
// directory, the data directory itself ("") first, then the claim archive
// folders ("archub92\2004\"). The same name addresses the folder's working
// copy below UpdateDir and its backup below BackupDir. Lives for one update
// or restore and is built anew each time.
#pragma once

#include <string>
#include <vector>

namespace tabmend::replace {

struct FolderEntry {
  std::string name;           // "" or root + "\" + sub-folder + "\"
  bool needs_update = false;  // set by the update's marking step
};

using FolderList = std::vector<FolderEntry>;

}  // namespace tabmend::replace
