#include "replace/recovery.h"

#include <set>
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

bool FinishInterruptedReplacement(platform::Os& os, const context::DirectorySet& dirs,
                                  std::string* message) {
  const std::string draft = dirs.UpdateDir + kJournalDraftName;
  if (os.Exists(draft) && !os.RemoveFile(draft)) {
    *message = "Unable to remove the unfinished journal " + draft + ".";
    return false;
  }
  const std::string path = dirs.UpdateDir + kJournalName;
  if (!os.Exists(path)) return true;

  std::string text;
  Journal journal;
  if (!ReadJournal(os, dirs.UpdateDir, &text) || !ParseJournal(text, &journal)) {
    *message = "Unable to finish an interrupted update: its journal " + path +
               " cannot be read. Nothing was changed.";
    return false;
  }
  std::vector<Placement> placements;
  std::set<std::pair<std::string, std::string>> tables;  // live folder, base
  for (const JournalFile& f : journal.files) {
    if (!os.IsFile(f.copy + f.name)) {
      *message = Unfinished(journal) + "the backup file " + f.copy + f.name +
                 " is missing. Nothing was changed (journal " + path + ").";
      return false;
    }
    const std::string live = dirs.DataDir + f.folder;
    placements.push_back({f.copy + f.name, live, f.name});
    tables.insert({live, f.name.substr(0, f.name.find('.'))});
  }
  std::string failed;
  if (!PlaceWhole(os, placements, &failed)) {
    *message = Unfinished(journal) + "unable to put back " + failed +
               ". The journal " + path + " is kept for the next run.";
    return false;
  }
  for (const auto& [folder, base] : tables) RemoveStaged(os, folder, base);
  if (!os.RemoveFile(path)) {
    *message = Unfinished(journal) + "unable to remove the journal " + path + ".";
    return false;
  }
  return true;
}

}  // namespace tabmend::replace
