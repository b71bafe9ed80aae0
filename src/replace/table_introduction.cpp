#include "replace/table_introduction.h"

#include "context/directories.h"
#include "context/update_message.h"
#include "replace/archive_folders.h"
#include "replace/replacement.h"
#include "replace/whole_files.h"

namespace tabmend::replace {

namespace {

// Brings `base` from `clone` into `folder`, whose .dbf is known to be
// missing. The .mdx is renamed first, so that a cut between the two renames
// leaves an index without its table, which the next run overwrites, and
// never a table without its index, which it would pass over.
bool BringIn(platform::Os& os, const std::string& clone, const std::string& folder,
             const std::string& base) {
  const std::vector<Placement> files{
      {clone + base + ".mdx", folder, base + ".mdx"},
      {clone + base + ".dbf", folder, base + ".dbf"},
  };
  std::string failed;
  if (PlaceWhole(os, files, &failed)) return true;
  // The .dbf was missing before this call: one there now is this call's, and
  // left in place it would make every later run pass the table over.
  const std::string dbf = folder + base + ".dbf";
  if (os.Exists(dbf)) os.RemoveFile(dbf);
  RemoveStaged(os, folder, base);
  return false;
}

bool Introduce(context::Call& call, const TableIntroduction& intro) {
  platform::Os& os = call.os;
  const context::DirectorySet& dirs = call.state.dirs;
  const std::string clone = CloneFolder(dirs, intro.clone);
  for (const FolderEntry& entry : ClaimFolderList(os, dirs.DataDir, intro.marker)) {
    const std::string folder = dirs.DataDir + entry.name;
    if (!context::IsDirectory(os, folder)) context::MakeDirectoryPath(os, folder);
    for (const std::string& base : intro.tables) {
      if (os.Exists(folder + base + ".dbf")) continue;
      if (!BringIn(os, clone, folder, base)) {
        call.state.ErrorText = context::UpdateMessage(intro.number, context::kCannotInstall);
        return false;
      }
    }
  }
  return true;
}

}  // namespace

bool RunTableIntroduction(context::Call& call, const TableIntroduction& intro, bool& applied) {
  applied = false;
  try {
    return Introduce(call, intro);
  } catch (...) {
    call.state.ErrorText = context::UpdateMessage(intro.number, context::kUnexpected);
    return false;
  }
}

}  // namespace tabmend::replace
