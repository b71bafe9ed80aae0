// The replacement journal: a small text file in UpdateDir that exists
// exactly while live table files may be missing or only partly replaced.
// It names, for each live file about to go, where its whole (flushed) copy
// is, so that a call after a cut-off run can put those tables back before it
// does anything else.
//
// Layout, one item per line, fields separated by a tab:
//   tabmend replacement journal 1
//   update<TAB>0104
//   file<TAB><folder below DataDir, "" or ending in "\"><TAB><file name><TAB><copy folder>
//   ...
//   end
// The file name is a table file ("submit.dbf"); the copy folder is a full
// path ending in "\" that holds a file of the same name. Anything else, and
// a journal without its last line, is unreadable.
#pragma once

#include <string>
#include <vector>

#include "platform/os.h"

namespace tabmend::replace {

inline constexpr const char* kJournalName = "replace.jnl";
// Where the journal is written before it is renamed to its name, so that a
// journal under its name is always whole. One left behind beside a journal,
// or cut short, was cut off while being written, before any live file was
// touched; one left whole without a journal was about to replace it.
inline constexpr const char* kJournalDraftName = "replace.jn~";

struct JournalFile {
  std::string folder;  // below DataDir: "" or "archub92\2004\"
  std::string name;    // "submit.dbf"
  std::string copy;    // full path of the folder with the whole copy, ending in "\"
};

struct Journal {
  int update = 0;
  std::vector<JournalFile> files;
};

std::string EncodeJournal(const Journal& journal);
// False when `text` is not a whole journal of the layout above, or names a
// folder that leaves DataDir or a file that is not a table file.
bool ParseJournal(const std::string& text, Journal* journal);

// Writes the journal durably into `update_dir`: the draft is written and
// flushed, renamed to its name and the folder synced. False when any step
// fails; a draft may then be left, never a journal.
bool WriteJournal(platform::Os& os, const std::string& update_dir, const Journal& journal);

// Replaces the journal of `update_dir` (written by WriteJournal) by
// `journal`, which must name everything the old one names that is not yet
// back: the draft is made whole first, so that a cut between removing the
// old journal and renaming the draft leaves a whole draft and no journal,
// which PromoteDraft takes up.
bool ReplaceJournal(platform::Os& os, const std::string& update_dir, const Journal& journal);

// The draft of `update_dir` dealt with before a journal is read: removed
// beside a journal or when it is not whole, otherwise renamed to the journal.
// False when that fails.
bool PromoteDraft(platform::Os& os, const std::string& update_dir);

// Reads the journal of `update_dir`. False when it cannot be read whole.
bool ReadJournal(platform::Os& os, const std::string& update_dir, std::string* text);

}  // namespace tabmend::replace
