// The check behind `tabmend check`: whether every table of the installation
// is sound and which of them the installed release would still update,
// found without changing a file. Not an entry of the library: the command
// calls it directly and nothing is exported for it.
#pragma once

#include <string>
#include <string_view>

#include "maint/installation_check.h"
#include "platform/os.h"

namespace tabmend::host {

struct CheckReport {
  maint::InstallationCheck check;  // the tables, and every problem found
  std::string release;             // the installed release; empty when unknown
  int first_update = 0;            // the first update its run would make; 0 for none
};

// Runs over a read-only view of `os`: every file is opened to be read, and
// nothing is created, written, moved or deleted, not even the working
// folders the entries create. The release comes from `version_text` when it
// is not blank, else from the file version of QUILLON.EXE, as for the
// update. Never throws; a fault becomes a problem of the report.
CheckReport CheckInstallation(platform::Os& os, std::string_view version_text);

}  // namespace tabmend::host
