/*
 * Hands both actions to the general replacement procedure with one shared folder list, so the step
 * and its restore cover the same folder.
 */
#include "replace/single_table_update.h"

namespace tabmend::replace {

namespace {

const std::vector<std::string>& DataDirOnly() {
  // Static, so the returned reference stays valid.
  static const std::vector<std::string> folders{""};
  return folders;
}

}  // namespace

bool RunSingleTableUpdate(UpdateContext& context, const SingleTableUpdate& update,
                          bool& applied) {
  return RunReplacement(context, update, DataDirOnly(), applied);
}

void RestoreSingleTableUpdate(UpdateContext& context, const SingleTableUpdate& update) {
  RestoreReplacement(context, update, DataDirOnly());
}

}  // namespace tabmend::replace
