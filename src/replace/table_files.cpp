#include "replace/table_files.h"

#include "context/directories.h"

namespace tabmend::replace {

std::vector<std::string> TableFiles::Names() const {
  std::vector<std::string> names{base + ".dbf"};
  if (memo) names.push_back(base + ".dbt");
  names.push_back(base + ".mdx");
  return names;
}

bool PrepareTableFolder(platform::Os& os, PreparedTables& prepared, const TableFiles& table,
                        const std::string& folder_in, bool keep_original) {
  const std::string folder = context::AddTrailingBackslash(folder_in);
  const std::vector<std::string> names = table.Names();
  if (keep_original) {
    const std::string original = folder + "original\\";
    const std::string key = PreparedTables::Key(folder, table.base);
    if (!prepared.Contains(key)) {
      // A stale copy that stayed would be taken for this run's first backup
      // by every later restore.
      for (const std::string& name : names) {
        if (os.Exists(original + name) && !os.RemoveFile(original + name)) return false;
      }
      prepared.Add(key);
    } else if (!os.Exists(original + table.base + ".dbf")) {
      if (!context::IsDirectory(os, original)) context::MakeDirectoryPath(os, original);
      // The backup in the folder is the state from before the run; when it
      // cannot be moved aside it must not be deleted either.
      for (const std::string& name : names) {
        if (os.Exists(folder + name) && !os.Rename(folder + name, original + name)) {
          return false;
        }
      }
    }
  }
  for (const std::string& name : names) {
    if (os.Exists(folder + name)) os.RemoveFile(folder + name);
  }
  for (const std::string& name : names) {
    if (os.Exists(folder + name)) return false;
  }
  return true;
}

bool CopyTableFiles(platform::Os& os, const TableFiles& table, const std::string& from_in,
                    const std::string& to_in) {
  const std::string from = context::AddTrailingBackslash(from_in);
  const std::string to = context::AddTrailingBackslash(to_in);
  for (const std::string& name : table.Names()) {
    if (!os.Copy(from + name, to + name)) return false;
  }
  return true;
}

void RestoreTableFiles(platform::Os& os, const TableFiles& table, const std::string& backup_in,
                       const std::string& live_in) {
  const std::string backup = context::AddTrailingBackslash(backup_in);
  const std::string live = context::AddTrailingBackslash(live_in);
  const std::string original = backup + "original\\";
  const bool have_original = os.Exists(original + table.base + ".dbf");
  for (const std::string& name : table.Names()) {
    // A move into "original\" cut short leaves the rest of that same backup
    // in the folder, so a file missing there is taken from the folder.
    const bool from_original = have_original && os.Exists(original + name);
    os.Copy((from_original ? original : backup) + name, live + name);
  }
}

}  // namespace tabmend::replace
