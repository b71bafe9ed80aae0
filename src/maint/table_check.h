// The check of one table: its header against the file's size, every record
// and memo, and every tag of its production index.
#pragma once

#include <string>
#include <vector>

#include "context/call.h"
#include "maint/installation_check.h"

namespace tabmend::maint {

// Checks `folder` + `table` (a .dbf file name) through the call's engine
// instance, which must be open, and appends what it finds. `index_required`:
// a missing .mdx is a problem even when the header does not announce one.
void CheckTable(context::Call& call, const std::string& folder, const std::string& table,
                TableSource source, bool index_required, InstallationCheck* check);

}  // namespace tabmend::maint
