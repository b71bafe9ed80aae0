// An update of a claim table and the tables hanging off it: the replacement
// procedure over the data directory and every claim archive folder that
// holds the update's marker table. In the all-folder form the test is made
// once, on the data directory's table, and every listed folder is replaced.
#pragma once

#include <string>

#include "replace/replacement.h"

namespace tabmend::replace {

struct MultiFolderUpdate {
  Replacement replacement;
  std::string marker;        // "bcclaim.dbf": an archive folder is listed while it holds this file
  bool all_folders = false;  // decided once on the data directory; no locate, no conversion
};

// The step action: the folder list ("" first, then the archive folders
// holding the marker), each folder marked by the update's test (all of them
// in the all-folder form, when the data directory's table needs it), then
// the procedure over it. The listed folders are recorded in the context for
// the restore. False with the update's message in the error text.
bool RunMultiFolderUpdate(UpdateContext& context, const MultiFolderUpdate& update, bool& applied);

// The restore action over the folders a new search lists and those the step
// listed during the run, so that a folder whose marker table the update
// removed is put back too. Reports nothing.
void RestoreMultiFolderUpdate(UpdateContext& context, const MultiFolderUpdate& update);

// The folder list of `update` now, without marks: "" and every archive
// folder holding the marker.
FolderList ListFolders(UpdateContext& context, const MultiFolderUpdate& update);

}  // namespace tabmend::replace
