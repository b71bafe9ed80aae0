#include "replace/single_table_update.h"

#include "context/update_message.h"

namespace tabmend::replace {

std::string CloneFolder(const context::DirectorySet& dirs, int clone) {
  std::string name = "updt0000";
  for (std::size_t i = 7; i >= 4 && clone > 0; --i) {
    name[i] = static_cast<char>('0' + clone % 10);
    clone /= 10;
  }
  return dirs.ServerDir + "update\\clone\\" + name + "\\";
}

namespace {

bool Fail(UpdateContext& context, const SingleTableUpdate& update, std::string_view text) {
  context.call.state.ErrorText = context::UpdateMessage(update.number, text);
  return false;
}

}  // namespace

bool RunSingleTableUpdate(UpdateContext& context, const SingleTableUpdate& update,
                          bool& applied) {
  applied = false;
  try {
    platform::Os& os = context.call.os;
    const context::DirectorySet& dirs = context.call.state.dirs;
    const TableFiles& table = update.table;
    PreparedTables& prepared = context.prepared;

    if (!context.ops.needed(update.test, dirs.DataDir)) return true;
    if (update.locate && !(os.Exists(dirs.DataDir + table.base + ".dbf") &&
                           os.Exists(dirs.DataDir + table.base + ".mdx"))) {
      return Fail(context, update, context::kCannotLocate);
    }
    if (!PrepareTableFolder(os, prepared, table, dirs.UpdateDir, false)) {
      return Fail(context, update, context::kCannotClearWork);
    }
    if (!CopyTableFiles(os, table, CloneFolder(dirs, update.clone), dirs.UpdateDir)) {
      return Fail(context, update, context::kCannotCopyClone);
    }
    // A run cut off while the live files were being replaced leaves part of
    // the set; the backup may then be the only whole copy, so it is kept.
    for (const std::string& name : table.Names()) {
      if (!os.IsFile(dirs.DataDir + name)) return Fail(context, update, context::kCannotBackUp);
    }
    if (!PrepareTableFolder(os, prepared, table, dirs.BackupDir, true)) {
      return Fail(context, update, context::kCannotClearBackup);
    }
    if (!CopyTableFiles(os, table, dirs.DataDir, dirs.BackupDir)) {
      return Fail(context, update, context::kCannotBackUp);
    }
    switch (context.ops.copy_fields(dirs.BackupDir, dirs.UpdateDir, table.base)) {
      case CopyAnswer::kCopied: break;
      case CopyAnswer::kFailed: return Fail(context, update, context::kCannotCopyFields);
      case CopyAnswer::kFault: return Fail(context, update, context::kUnexpected);
    }
    applied = true;
    if (update.conversion && !update.conversion(context)) {
      return Fail(context, update, context::kCannotConvert);
    }
    if (!PrepareTableFolder(os, prepared, table, dirs.DataDir, false)) {
      return Fail(context, update, context::kCannotRemoveLive);
    }
    if (!CopyTableFiles(os, table, dirs.UpdateDir, dirs.DataDir)) {
      return Fail(context, update, context::kCannotInstall);
    }
    PrepareTableFolder(os, prepared, table, dirs.UpdateDir, false);
    return true;
  } catch (...) {
    return Fail(context, update, context::kUnexpected);
  }
}

void RestoreSingleTableUpdate(UpdateContext& context, const SingleTableUpdate& update) {
  try {
    const context::DirectorySet& dirs = context.call.state.dirs;
    RestoreTableFiles(context.call.os, update.table, dirs.BackupDir, dirs.DataDir);
  } catch (...) {
    // Restores report nothing; the rollback goes on with the next update.
  }
}

}  // namespace tabmend::replace
