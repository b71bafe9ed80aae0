/*
 * Puts files in place in three passes: stage and flush every source, rename each staged copy to
 * its target, sync the folders touched. StagingName is the one rule for staged names, so
 * RemoveStaged can find leftovers from the base name alone. PlaceWhole cleans up nothing when it
 * fails; that is left to its caller.
 */
#include "replace/whole_files.h"

#include <memory>
#include <set>

namespace tabmend::replace {

std::string StagingName(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  // Without a letter after the last dot there is nothing to replace, so "readme" becomes
  // "readme.~".
  if (dot == std::string::npos || dot + 1 >= name.size()) return name + ".~";
  std::string staged = name;
  staged[dot + 1] = '~';
  return staged;
}

bool FlushFileAt(platform::Os& os, const std::string& path) {
  std::unique_ptr<platform::File> file =
      os.OpenFile(path, platform::OpenMode::kReadWrite, platform::Share::kAll, nullptr);
  return file != nullptr && file->Flush();
}

bool PlaceWhole(platform::Os& os, const std::vector<Placement>& files, std::string* failed) {
  for (const Placement& p : files) {
    const std::string staged = p.folder + StagingName(p.name);
    if (!os.Copy(p.from, staged) || !FlushFileAt(os, staged)) {
      *failed = staged;
      return false;
    }
  }
  // A set, so a folder shared by several files is synced once.
  std::set<std::string> folders;
  for (const Placement& p : files) {
    const std::string target = p.folder + p.name;
    if ((os.Exists(target) && !os.RemoveFile(target)) ||
        !os.Rename(p.folder + StagingName(p.name), target)) {
      *failed = target;
      return false;
    }
    folders.insert(p.folder);
  }
  for (const std::string& folder : folders) {
    if (!os.SyncDir(folder)) {
      *failed = folder;
      return false;
    }
  }
  return true;
}

bool RemoveStaged(platform::Os& os, const std::string& folder, const std::string& base) {
  bool ok = true;
  for (const char* ext : {".dbf", ".dbt", ".mdx"}) {
    const std::string staged = folder + StagingName(base + ext);
    // A file that stays does not stop the loop; the remaining extensions are still tried.
    if (os.Exists(staged) && !os.RemoveFile(staged)) ok = false;
  }
  return ok;
}

}  // namespace tabmend::replace
