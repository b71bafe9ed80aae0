// A table's files and the three things every replacement does with them:
// clear them from a folder (keeping a run's first backup), copy them between
// folders, and put a backup back. Files are always handled in the order
// .dbf, .dbt (tables with memo fields only), .mdx.
#pragma once

#include <string>
#include <vector>

#include "platform/os.h"
#include "replace/prepared_tables.h"

namespace tabmend::replace {

// Whether a table's memo file belongs to its file set.
enum class MemoRule {
  kNo,         // the table has no memo file
  kYes,        // the memo file is part of every copy
  kIfPresent,  // the memo file is copied wherever it exists
};

struct TableFiles {
  std::string base;  // lower case, no extension
  bool memo = false;

  std::vector<std::string> Names() const;
};

// Deletes the table's files from `folder`. With `keep_original` (backup
// folders only): the first time in the run, stale "original\" copies are
// deleted; on a later preparation in the same run the previous backup is
// moved into "original\" unless a copy is already there, so that
// "original\" keeps the state from before the run. True when none of the
// table's files is left in `folder`. A stale "original\" copy that cannot
// be deleted, or a backup that cannot be moved into "original\", is a
// failure too, and the folder's files are then left as they are: either
// would make a later rollback restore the wrong state.
bool PrepareTableFolder(platform::Os& os, PreparedTables& prepared, const TableFiles& table,
                        const std::string& folder, bool keep_original);

// Copies every file of the table from `from` to `to`, replacing targets.
// Stops at the first failure; what was copied before it stays.
bool CopyTableFiles(platform::Os& os, const TableFiles& table, const std::string& from,
                    const std::string& to);

// Copies the table's backup from `backup` (or its "original\" sub-folder
// when the run's first backup is there) into `live`. Every file is tried;
// failures are ignored. A file that "original\" lacks although its .dbf is
// there comes from `backup`, where a failed move into "original\" left it.
void RestoreTableFiles(platform::Os& os, const TableFiles& table, const std::string& backup,
                       const std::string& live);

}  // namespace tabmend::replace
