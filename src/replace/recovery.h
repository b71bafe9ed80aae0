// Finishing what a cut-off run left: every call that works on the tables
// first puts back the tables a replacement journal names, from their whole
// copies, so that the interrupted update simply runs again.
#pragma once

#include <string>

#include "context/directories.h"
#include "platform/os.h"
#include "replace/journal.h"

namespace tabmend::replace {

// Puts every table that `journal` names back into its live folder from its
// copies, each table's files together; a table that cannot be put back
// does not stop the others. The staged copies of every table put back are
// removed. False with `*failed` naming the first file that could not be
// placed; the journal itself is left to the caller.
bool PutBackTables(platform::Os& os, const context::DirectorySet& dirs, const Journal& journal,
                   std::string* failed);

// True when UpdateDir holds no journal, or when every file the journal names
// is back in its live folder from its whole copy, the staged copies of its
// tables are gone and the journal is removed. A draft journal left by a cut
// write is removed first (no live file was touched before it was whole),
// unless it is whole and no journal is there: it was cut off while it
// replaced one, and is taken up as the journal.
//
// False with `*message`:
//  - the journal cannot be read, or names a copy that is not there: nothing
//    is touched, the journal stays;
//  - a file could not be put back, or the journal could not be removed: the
//    journal stays, and the next call starts over (each step can be redone);
//    the other tables are put back all the same.
// Idempotent: a call cut off while it runs is finished by the next one.
bool FinishInterruptedReplacement(platform::Os& os, const context::DirectorySet& dirs,
                                  std::string* message);

}  // namespace tabmend::replace
