// An update that replaces one table of the data directory by the empty table
// of its new structure from a clone folder, filled with the old records.
#pragma once

#include <functional>
#include <string>

#include "replace/need_test.h"
#include "replace/table_files.h"
#include "replace/update_context.h"

namespace tabmend::replace {

struct SingleTableUpdate {
  int number = 0;
  TableFiles table;
  NeedTest test;
  int clone = 0;  // folder "updt" + four digits below the server's clone folder
  // Checks that the live .dbf and .mdx exist before anything is touched.
  bool locate = false;
  // Fills new fields of the working copy; called once the old records are in
  // and before the live table goes. Empty when there is none.
  std::function<bool(UpdateContext&)> conversion;
};

// ServerDir + "update\clone\updt" + four digits + "\".
std::string CloneFolder(const context::DirectorySet& dirs, int clone);

// The step action: false with the update's message in the error text. Once
// the old records are in the working copy the applied flag is set; a fault
// is reported as "Unexpected exception." and never leaves.
//
// Unlike the plain template, a live table with a file of its set missing
// keeps its backup: after an interrupted run that backup may be the table's
// only copy, so the step fails with the backup message before it would
// clear it.
bool RunSingleTableUpdate(UpdateContext& context, const SingleTableUpdate& update,
                          bool& applied);

// The restore action: the backup (the run's first where there is one)
// copied over the live table. Reports nothing.
void RestoreSingleTableUpdate(UpdateContext& context, const SingleTableUpdate& update);

}  // namespace tabmend::replace
