/*
 * Puts tables back from their copies as the journal directs. Finishing first settles any draft,
 * then reads the journal and confirms that the copies exist, and only then lets PutBackTables
 * touch live files. The journal is removed last, so a run cut off earlier leaves it in place and
 * the next call repeats the work.
 */
#include "replace/recovery.h"

#include <map>
#include <utility>
#include <vector>

#include "context/update_message.h"
#include "replace/journal.h"
#include "replace/whole_files.h"

namespace tabmend::replace {

namespace {

// "Unable to finish the interrupted Update0104: ".
std::string Unfinished(const Journal& journal) {
  std::string name = context::UpdateMessage(journal.update, "");
  name.resize(name.size() - 2);  // without "- "
  return "Unable to finish the interrupted " + name + ": ";
}

}  // namespace

bool PutBackTables(platform::Os& os, const context::DirectorySet& dirs, const Journal& journal,
                   std::string* failed) {
  // Each table's files go back together, in the journal's order; a table
  // that cannot be put back does not keep the others from theirs.
  std::vector<std::pair<std::string, std::string>> order;  // live folder, base
  std::map<std::pair<std::string, std::string>, std::vector<Placement>> tables;
  for (const JournalFile& f : journal.files) {
    const std::string live = dirs.DataDir + f.folder;
    const std::pair<std::string, std::string> table{live, f.name.substr(0, f.name.find('.'))};
    // This check must come before the next line, where `tables[table]` creates the entry;
    // otherwise no table would reach `order`. "submit.dbf" and "submit.mdx" share the base
    // "submit", so their table is queued once.
    if (tables.count(table) == 0) order.push_back(table);
    tables[table].push_back({f.copy + f.name, live, f.name});
  }
  bool ok = true;
  for (const auto& table : order) {
    std::string why;
    if (!PlaceWhole(os, tables[table], &why)) {
      if (ok) *failed = why;
      ok = false;
      continue;
    }
    // Reached only when all files of the table are in place; a failed table has skipped this and
    // keeps whatever was staged.
    RemoveStaged(os, table.first, table.second);
  }
  return ok;
}

bool FinishInterruptedReplacement(platform::Os& os, const context::DirectorySet& dirs,
                                  std::string* message) {
  const std::string draft = dirs.UpdateDir + kJournalDraftName;
  const std::string path = dirs.UpdateDir + kJournalName;
  // The draft is settled before the journal is looked for, because promoting it creates the
  // journal that the next check must find.
  if (os.Exists(draft) && !PromoteDraft(os, dirs.UpdateDir)) {
    *message = "Unable to remove the unfinished journal " + draft + ".";
    return false;
  }
  if (!os.Exists(path)) return true;

  std::string text;
  Journal journal;
  if (!ReadJournal(os, dirs.UpdateDir, &text) || !ParseJournal(text, &journal)) {
    *message = "Unable to finish an interrupted update: its journal " + path +
               " cannot be read. Nothing was changed.";
    return false;
  }
  for (const JournalFile& f : journal.files) {
    // All copies are checked before the first file is placed, so a missing one stops the work
    // while the live tables are untouched, not with some of them put back.
    if (!os.IsFile(f.copy + f.name)) {
      *message = Unfinished(journal) + "the backup file " + f.copy + f.name +
                 " is missing. Nothing was changed (journal " + path + ").";
      return false;
    }
  }
  std::string failed;
  if (!PutBackTables(os, dirs, journal, &failed)) {
    *message = Unfinished(journal) + "unable to put back " + failed +
               ". The journal " + path + " is kept for the next run.";
    return false;
  }
  if (!os.RemoveFile(path)) {
    *message = Unfinished(journal) + "unable to remove the journal " + path + ".";
    return false;
  }
  return true;
}

}  // namespace tabmend::replace
