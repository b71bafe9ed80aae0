// An update that replaces one table of the data directory by the empty table
// of its new structure from a clone folder, filled with the old records: the
// replacement procedure over the data directory alone.
#pragma once

#include "replace/replacement.h"

namespace tabmend::replace {

using SingleTableUpdate = Replacement;

// The step action: RunReplacement over {""}. Unlike the plain template, a
// live table with a file of its set missing keeps its backup: it may be the
// table's only copy, so the step fails with the backup message before it
// would clear it.
bool RunSingleTableUpdate(UpdateContext& context, const SingleTableUpdate& update,
                          bool& applied);

// The restore action: the backup (the run's first where there is one) put
// back over the live table. Reports nothing.
void RestoreSingleTableUpdate(UpdateContext& context, const SingleTableUpdate& update);

}  // namespace tabmend::replace
