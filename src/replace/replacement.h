// The replacement procedure: how every update replaces tables by empty
// tables of their new structure, filled with the old records. It is the
// product's commit protocol; every template (the data directory alone, or
// with the claim archive folders) is this procedure over a list of folders.
//
// Steps, each over the folders in list order and their tables in order:
//   1. mark the folders whose table still needs the update (none: done);
//      with the locate check, every folder's .dbf and .mdx must be there
//   2. clear the working copies in UpdateDir            (every folder)
//   3. copy the clone into UpdateDir                    (marked folders)
//   4. prepare the backups in BackupDir, keeping a run's first backup in
//      "original\"                                      (every folder)
//   5. back up the live tables into BackupDir and flush the copies
//   6. copy the common fields from the backups into the working copies
//   7. set the applied flag
//   8. convert, with (BackupDir + folder, UpdateDir + folder)
//   9. write the journal, then remove the live files
//  10. install the working copies whole, then remove the journal
//  11. clear the working copies                         (every folder)
//
// Invariants, at every instant between two file operations:
//   I1  Until step 9 no live file is touched: a run cut off or failing
//       before it leaves the live tables as they were.
//   I2  A live file is never removed while no journal exists, and the
//       journal is written (and flushed) only when the backup of every file
//       it names is whole and flushed. So while any live file of a table is
//       missing or replaced only in part, the journal names a whole,
//       durable copy of it.
//   I3  A live file exists under its own name only whole: installs and
//       put-backs copy under a staging name, flush, then rename.
//   I4  The journal goes only once every installed file is whole, durable
//       and under its name; afterwards the table has its new structure and
//       the update's test finds nothing to do.
//   I5  Every call on the tables first finishes a journal it finds (puts
//       the named tables back from their copies), so a cut-off update runs
//       again from a state it has seen before; finishing can itself be cut
//       off and redone.
//   I6  A live table with a file of its set missing and no journal is left
//       as it is, and so is its backup (it may be the only whole copy); so
//       is the backup of a live table that does not open with its index
//       (the field copy would fail on its copy).
//   I7  A restore writes its own journal before it touches a live file, and
//       only after any journal left before it is finished.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "replace/folder_list.h"
#include "replace/need_test.h"
#include "replace/table_files.h"
#include "replace/update_context.h"

namespace tabmend::replace {

// Fills the new fields of one folder's working copies once the old records
// are in: (old folder, new folder) = (BackupDir + folder, UpdateDir + folder).
using Conversion =
    std::function<bool(UpdateContext& context, const std::string& old_folder,
                       const std::string& new_folder)>;

struct Replacement {
  int number = 0;
  // Base names, lower case, in the order every per-folder step takes them.
  std::vector<std::string> tables;
  MemoRule memo = MemoRule::kNo;
  NeedTest test;
  int clone = 0;  // folder "updt" + four digits below the server's clone folder
  // Checks that every folder's .dbf and .mdx exist before anything is touched.
  bool locate = false;
  Conversion conversion;  // empty when there is none
};

// ServerDir + "update\clone\updt" + four digits + "\".
std::string CloneFolder(const context::DirectorySet& dirs, int clone);

// The step action over `folders`, named below the data directory ("" first
// for the data directory, then "archub92\2004\" and so on). False with the
// update's message in the error text; the applied flag is set once every
// field copy succeeded. A fault is reported as "Unexpected exception." and
// never leaves.
bool RunReplacement(UpdateContext& context, const Replacement& update,
                    const std::vector<std::string>& folders, bool& applied);

// The same over folders whose marks are already set, for the form that
// decides once for every folder.
bool RunMarkedReplacement(UpdateContext& context, const Replacement& update,
                          const FolderList& folders, bool& applied);

// The restore action over `folders`: each table that has a backup there
// that this call took is put back from it (from "original\" where the
// run's first backup is); a backup left by an earlier run is never copied.
// Every table is attempted. Reports nothing; a table that cannot be put
// back stays named in the journal for the next call, beside any that an
// earlier restore of the rollback could not put back.
void RestoreReplacement(UpdateContext& context, const Replacement& update,
                        const std::vector<std::string>& folders);

}  // namespace tabmend::replace
