/*
 * Chooses the folders an update works on, marks them and hands them to the replacement procedure.
 * The run and the restore are tied by `context.listed`: the run saves the folder names under the
 * update's number before anything is replaced, and the restore joins those names to a fresh
 * search. Both catch every exception, the run turning it into an error text.
 */
#include "replace/multi_folder_update.h"

#include <algorithm>

#include "context/update_message.h"
#include "replace/archive_folders.h"

namespace tabmend::replace {

namespace {

void Record(UpdateContext& context, int number, const FolderList& list) {
  std::vector<std::string>& listed = context.listed[number];
  for (const FolderEntry& f : list) {
    // Names already there are skipped, so listing the same update twice adds just the new folders.
    if (std::find(listed.begin(), listed.end(), f.name) == listed.end()) listed.push_back(f.name);
  }
}

}  // namespace

FolderList ListFolders(UpdateContext& context, const MultiFolderUpdate& update) {
  return ClaimFolderList(context.call.os, context.call.state.dirs.DataDir, update.marker);
}

bool RunMultiFolderUpdate(UpdateContext& context, const MultiFolderUpdate& update, bool& applied) {
  applied = false;
  const Replacement& r = update.replacement;
  const std::string& data = context.call.state.dirs.DataDir;
  try {
    // Returning here leaves `applied` false and records no folders: an update that is not needed
    // is no failure.
    if (update.all_folders && !context.ops.needed(r.test, data)) return true;
    FolderList list = ListFolders(context, update);
    Record(context, r.number, list);
    for (FolderEntry& f : list) {
      // For the first entry `f.name` is "", so the path tested is the data directory itself.
      f.needs_update = update.all_folders || context.ops.needed(r.test, data + f.name);
    }
    return RunMarkedReplacement(context, r, list, applied);
  } catch (...) {
    context.call.state.ErrorText = context::UpdateMessage(r.number, context::kUnexpected);
    return false;
  }
}

void RestoreMultiFolderUpdate(UpdateContext& context, const MultiFolderUpdate& update) {
  try {
    std::vector<std::string> folders;
    for (const FolderEntry& f : ListFolders(context, update)) folders.push_back(f.name);
    const auto listed = context.listed.find(update.replacement.number);
    if (listed != context.listed.end()) {
      for (const std::string& name : listed->second) {
        if (std::find(folders.begin(), folders.end(), name) == folders.end()) {
          folders.push_back(name);
        }
      }
    }
    RestoreReplacement(context, update.replacement, folders);
  } catch (...) {
    // Restores report nothing; the rollback goes on with the next update.
  }
}

}  // namespace tabmend::replace
