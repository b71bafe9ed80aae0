// The claim archive folders of an installation: where archived claims keep
// tables of the same structure as the live ones.
#pragma once

#include <string>
#include <vector>

#include "platform/os.h"

namespace tabmend::context {

// Parents of the claim archive folders, below the data directory, in the
// order they are searched.
inline constexpr const char* kArchiveParents[] = {"archub92", "arch1500"};

// The direct sub-folders of `data_dir` + each parent, as full paths ending
// in "\": the parents in order, each in the order the file system lists
// them. A missing parent adds nothing; files in a parent are ignored.
std::vector<std::string> ArchiveFolders(platform::Os& os, const std::string& data_dir);

}  // namespace tabmend::context
