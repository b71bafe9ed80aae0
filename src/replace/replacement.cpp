#include "replace/replacement.h"

#include <set>

#include "context/update_message.h"
#include "replace/journal.h"
#include "replace/recovery.h"
#include "replace/whole_files.h"
#include "xbase/engine.h"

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

struct Folder {
  std::string name;
  bool marked = false;
};

// While the engine fills the working copies, it does not put them on disk:
// they reach a live folder only as staged copies that the install flushes
// (I3), a run cut off before discards them, and the backups they are
// filled from are only read. Syncing them on the way would be time spent
// for nothing.
class WorkingCopiesUnsynced {
 public:
  explicit WorkingCopiesUnsynced(xbase::Engine* engine)
      : engine_(engine), before_(xbase::code4durableFlush(engine, 0)) {}
  ~WorkingCopiesUnsynced() { xbase::code4durableFlush(engine_, before_); }
  WorkingCopiesUnsynced(const WorkingCopiesUnsynced&) = delete;
  WorkingCopiesUnsynced& operator=(const WorkingCopiesUnsynced&) = delete;

 private:
  xbase::Engine* engine_;
  int before_;
};

// One run of the procedure: the update and its folders with their marks.
class Procedure {
 public:
  Procedure(UpdateContext& context, const Replacement& update)
      : context_(context), update_(update), os_(context.call.os), dirs_(context.call.state.dirs) {}

  // Over `folders` with their marks set; false when nothing is marked.
  bool Run(const FolderList& folders, bool& applied);

 private:
  bool Fail(std::string_view text) {
    context_.call.state.ErrorText = context::UpdateMessage(update_.number, text);
    return false;
  }
  // Once the journal is written a failure puts the live tables back at once;
  // what cannot be put back keeps its journal for the restore or next call.
  bool FailAfterJournal(std::string_view text) {
    std::string ignored;
    FinishInterruptedReplacement(os_, dirs_, &ignored);
    return Fail(text);
  }

  // What a preparation deletes: the whole set the memo rule allows.
  TableFiles Cleared(const std::string& base) const { return {base, update_.memo != MemoRule::kNo}; }
  // What a copy from `from` takes.
  TableFiles Copied(const std::string& base, const std::string& from) const {
    return {base, update_.memo == MemoRule::kYes ||
                      (update_.memo == MemoRule::kIfPresent && os_.IsFile(from + base + ".dbt"))};
  }
  // The files a live table must have before it is backed up.
  TableFiles Required(const std::string& base) const {
    return {base, update_.memo == MemoRule::kYes};
  }

  bool Prepare(const std::string& root, bool keep_original);
  bool CopyInto(const std::string& root, bool from_clone);
  bool LiveSetsComplete();
  bool LiveTablesOpen();
  bool FlushBackups();
  bool WriteRemovalJournal();
  bool Install();
  void EnsureFolder(const std::string& folder) {
    if (!context::IsDirectory(os_, folder)) context::MakeDirectoryPath(os_, folder);
  }

  UpdateContext& context_;
  const Replacement& update_;
  platform::Os& os_;
  const context::DirectorySet& dirs_;
  std::vector<Folder> folders_;
};

bool Procedure::Prepare(const std::string& root, bool keep_original) {
  for (const Folder& f : folders_) {
    for (const std::string& base : update_.tables) {
      if (!PrepareTableFolder(os_, context_.prepared, Cleared(base), root + f.name, keep_original)) {
        return false;
      }
    }
  }
  return true;
}

bool Procedure::CopyInto(const std::string& root, bool from_clone) {
  for (const Folder& f : folders_) {
    if (!f.marked) continue;
    const std::string from = from_clone ? CloneFolder(dirs_, update_.clone) : dirs_.DataDir + f.name;
    EnsureFolder(root + f.name);
    for (const std::string& base : update_.tables) {
      if (!CopyTableFiles(os_, Copied(base, from), from, root + f.name)) return false;
    }
  }
  return true;
}

// A live set with a file missing and no journal comes from a cut-off run of
// an older build or from a hand: its backup may be the only whole copy.
bool Procedure::LiveSetsComplete() {
  for (const Folder& f : folders_) {
    if (!f.marked) continue;
    for (const std::string& base : update_.tables) {
      for (const std::string& name : Required(base).Names()) {
        if (!os_.IsFile(dirs_.DataDir + f.name + name)) return false;
      }
    }
  }
  return true;
}

// A live table that does not open with its index (damaged by an older build
// or by hand) would fail the field copy only after its backup folder, which
// may hold the last good copy, was cleared; so it fails before.
bool Procedure::LiveTablesOpen() {
  if (!context_.ops.opens) return true;
  for (const Folder& f : folders_) {
    if (!f.marked) continue;
    for (const std::string& base : update_.tables) {
      if (!context_.ops.opens(dirs_.DataDir + f.name, base)) return false;
    }
  }
  return true;
}

// The backups become what the journal names, so they must survive a power
// loss before any live file goes; so must a first backup moved into
// "original\", which a rollback may put back.
bool Procedure::FlushBackups() {
  for (const Folder& f : folders_) {
    if (!f.marked) continue;
    const std::string backup = dirs_.BackupDir + f.name;
    for (const std::string& base : update_.tables) {
      for (const std::string& name : Copied(base, backup).Names()) {
        if (!FlushFileAt(os_, backup + name)) return false;
      }
    }
    if (!os_.SyncDir(backup)) return false;
    if (context::IsDirectory(os_, backup + "original\\") && !os_.SyncDir(backup + "original\\")) {
      return false;
    }
  }
  return true;
}

bool Procedure::WriteRemovalJournal() {
  Journal journal{update_.number, {}};
  for (const Folder& f : folders_) {
    if (!f.marked) continue;
    const std::string backup = dirs_.BackupDir + f.name;
    for (const std::string& base : update_.tables) {
      for (const std::string& name : Copied(base, backup).Names()) {
        journal.files.push_back({f.name, name, backup});
      }
    }
  }
  return WriteJournal(os_, dirs_.UpdateDir, journal);
}

bool Procedure::Install() {
  std::vector<Placement> placements;
  for (const Folder& f : folders_) {
    if (!f.marked) continue;
    const std::string work = dirs_.UpdateDir + f.name;
    for (const std::string& base : update_.tables) {
      for (const std::string& name : Copied(base, work).Names()) {
        placements.push_back({work + name, dirs_.DataDir + f.name, name});
      }
    }
  }
  std::string failed;
  return PlaceWhole(os_, placements, &failed) && RemoveJournal(os_, dirs_.UpdateDir);
}

bool Procedure::Run(const FolderList& folders, bool& applied) {
  bool any = false;
  for (const FolderEntry& f : folders) {
    folders_.push_back({f.name, f.needs_update});
    any = any || f.needs_update;
  }
  if (!any) return true;
  if (update_.locate) {
    for (const Folder& f : folders_) {
      for (const std::string& base : update_.tables) {
        const std::string live = dirs_.DataDir + f.name + base;
        if (!os_.Exists(live + ".dbf") || !os_.Exists(live + ".mdx")) {
          return Fail(context::kCannotLocate);
        }
      }
    }
  }
  if (!Prepare(dirs_.UpdateDir, false)) return Fail(context::kCannotClearWork);
  if (!CopyInto(dirs_.UpdateDir, true)) return Fail(context::kCannotCopyClone);
  if (!LiveSetsComplete()) return Fail(context::kCannotBackUp);
  if (!LiveTablesOpen()) return Fail(context::kCannotCopyFields);
  if (!Prepare(dirs_.BackupDir, true)) return Fail(context::kCannotClearBackup);
  if (!CopyInto(dirs_.BackupDir, false) || !FlushBackups()) return Fail(context::kCannotBackUp);
  {
    const WorkingCopiesUnsynced unsynced(context_.call.state.EngineHandle);
    for (const Folder& f : folders_) {
      if (!f.marked) continue;
      for (const std::string& base : update_.tables) {
        switch (context_.ops.copy_fields(dirs_.BackupDir + f.name, dirs_.UpdateDir + f.name, base)) {
          case CopyAnswer::kCopied: break;
          case CopyAnswer::kFailed: return Fail(context::kCannotCopyFields);
          case CopyAnswer::kFault: return Fail(context::kUnexpected);
        }
      }
    }
    applied = true;
    if (update_.conversion) {
      for (const Folder& f : folders_) {
        if (f.marked &&
            !update_.conversion(context_, dirs_.BackupDir + f.name, dirs_.UpdateDir + f.name)) {
          return Fail(context::kCannotConvert);
        }
      }
    }
  }
  if (!WriteRemovalJournal()) return FailAfterJournal(context::kCannotRemoveLive);
  for (const Folder& f : folders_) {
    if (!f.marked) continue;
    for (const std::string& base : update_.tables) {
      if (!PrepareTableFolder(os_, context_.prepared, Cleared(base), dirs_.DataDir + f.name,
                              false)) {
        return FailAfterJournal(context::kCannotRemoveLive);
      }
    }
  }
  if (!Install()) return FailAfterJournal(context::kCannotInstall);
  if (context::RunObserver* observer = context_.call.observer) {
    for (const Folder& f : folders_) {
      if (f.marked) observer->FolderReplaced(update_.number, f.name, update_.tables);
    }
  }
  Prepare(dirs_.UpdateDir, false);
  return true;
}

bool ReportUnexpected(UpdateContext& context, const Replacement& update) {
  context.call.state.ErrorText = context::UpdateMessage(update.number, context::kUnexpected);
  return false;
}

}  // namespace

bool RunReplacement(UpdateContext& context, const Replacement& update,
                    const std::vector<std::string>& folders, bool& applied) {
  applied = false;
  try {
    FolderList list;
    for (const std::string& name : folders) {
      list.push_back({name, context.ops.needed(update.test, context.call.state.dirs.DataDir + name)});
    }
    return Procedure(context, update).Run(list, applied);
  } catch (...) {
    return ReportUnexpected(context, update);
  }
}

bool RunMarkedReplacement(UpdateContext& context, const Replacement& update,
                          const FolderList& folders, bool& applied) {
  applied = false;
  try {
    return Procedure(context, update).Run(folders, applied);
  } catch (...) {
    return ReportUnexpected(context, update);
  }
}

namespace {

// The put-back of one table's files in `folder`, from the run's first backup.
void AddRestore(platform::Os& os, const context::DirectorySet& dirs, const Replacement& update,
                const std::string& folder, const std::string& base, Journal* journal) {
  const std::string backup = dirs.BackupDir + folder;
  const std::string original = backup + "original\\";
  const bool have_original = os.IsFile(original + base + ".dbf");
  if (!have_original && !os.IsFile(backup + base + ".dbf")) return;  // not backed up
  for (const std::string& name : TableFiles{base, update.memo != MemoRule::kNo}.Names()) {
    // A move into "original\" cut short leaves the rest of that same
    // backup in the folder, so a file missing there comes from it.
    const std::string& from = have_original && os.IsFile(original + name) ? original : backup;
    if (os.IsFile(from + name)) journal->files.push_back({folder, name, from});
  }
}

std::pair<std::string, std::string> TableOf(const JournalFile& f) {
  return {f.folder, f.name.substr(0, f.name.find('.'))};
}

// `journal` with what an earlier put-back of the rollback could not finish
// in front, except the tables that `journal` puts back itself (from the
// run's first backup, so no file of them comes from another copy).
Journal WithPending(const Journal& pending, const Journal& journal) {
  std::set<std::pair<std::string, std::string>> own;
  for (const JournalFile& f : journal.files) own.insert(TableOf(f));
  Journal merged{journal.update, {}};
  for (const JournalFile& f : pending.files) {
    if (own.count(TableOf(f)) == 0) merged.files.push_back(f);
  }
  merged.files.insert(merged.files.end(), journal.files.begin(), journal.files.end());
  return merged;
}

// Adds the tables of `journal` that `into` does not name yet. A table an
// older update also replaced is taken back from the same first backup, so
// the first restore to name it has named its copy.
void Gather(const Journal& journal, RollbackPutBacks* into) {
  std::set<std::pair<std::string, std::string>> named;
  for (const JournalFile& f : into->journal.files) named.insert(TableOf(f));
  if (into->journal.files.empty()) into->journal.update = journal.update;
  for (const JournalFile& f : journal.files) {
    if (named.count(TableOf(f)) != 0) continue;
    into->journal.files.push_back(f);
    into->updates.push_back(journal.update);
  }
}

// A journal left by an earlier put-back is finished first; what it cannot
// put back stays named beside this journal's own. `updates` gives the
// update each file of `journal` is put back for, as the observer hears it.
void PutBackUnderJournal(context::Call& call, Journal journal, const std::vector<int>& updates) {
  platform::Os& os = call.os;
  const context::DirectorySet& dirs = call.state.dirs;
  std::string ignored;
  Journal pending;
  if (!FinishInterruptedReplacement(os, dirs, &ignored)) {
    std::string text;
    if (!ReadJournal(os, dirs.UpdateDir, &text) || !ParseJournal(text, &pending)) return;
  }
  if (journal.files.empty()) return;
  const std::vector<JournalFile> own = journal.files;
  const bool replacing = !pending.files.empty();
  journal = WithPending(pending, journal);
  if (!(replacing ? ReplaceJournal(os, dirs.UpdateDir, journal)
                  : WriteJournal(os, dirs.UpdateDir, journal))) {
    return;
  }
  std::string failed;
  if (!PutBackTables(os, dirs, journal, &failed) || !RemoveJournal(os, dirs.UpdateDir)) return;
  if (context::RunObserver* observer = call.observer) {
    for (std::size_t i = 0; i < own.size(); ++i) {
      observer->FilePutBack(updates[i], own[i].folder, own[i].name, own[i].copy);
    }
  }
}

}  // namespace

void RestoreReplacement(UpdateContext& context, const Replacement& update,
                        const std::vector<std::string>& folders) {
  try {
    platform::Os& os = context.call.os;
    const context::DirectorySet& dirs = context.call.state.dirs;
    Journal journal{update.number, {}};
    for (const std::string& folder : folders) {
      for (const std::string& base : update.tables) {
        // A backup whose folder this call never prepared is left from an
        // earlier run: it is not the state before this one.
        if (!context.prepared.Contains(PreparedTables::Key(dirs.BackupDir + folder, base))) {
          continue;
        }
        AddRestore(os, dirs, update, folder, base, &journal);
      }
    }
    // A backup moved into "original\" by a step that failed before it
    // synced the folder is named there only once the move is durable; a
    // table whose copy cannot be made durable is left out.
    std::set<std::string> sources, unsynced;
    for (const JournalFile& f : journal.files) sources.insert(f.copy);
    for (const std::string& source : sources) {
      if (!os.SyncDir(source)) unsynced.insert(source);
    }
    std::set<std::pair<std::string, std::string>> left_out;
    for (const JournalFile& f : journal.files) {
      if (unsynced.count(f.copy)) left_out.insert(TableOf(f));
    }
    std::erase_if(journal.files,
                  [&](const JournalFile& f) { return left_out.count(TableOf(f)) != 0; });

    if (context.rollback != nullptr) {
      Gather(journal, context.rollback);
      return;
    }
    PutBackUnderJournal(context.call, journal, std::vector<int>(journal.files.size(), update.number));
  } catch (...) {
    // Restores report nothing; the rollback goes on with the next update.
  }
}

void FinishRollback(UpdateContext& context) {
  if (context.rollback == nullptr) return;
  try {
    PutBackUnderJournal(context.call, context.rollback->journal, context.rollback->updates);
  } catch (...) {
    // Reports nothing, as every restore; the journal stays for the next call.
  }
}

}  // namespace tabmend::replace
