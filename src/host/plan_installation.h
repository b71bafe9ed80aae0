// The plan behind `tabmend plan`: what `tabmend update` would do to the
// installation, found without changing a file. Not an entry of the library:
// the command calls it directly.
#pragma once

#include <string_view>

#include "engine/plan.h"
#include "platform/os.h"

namespace tabmend::host {

struct PlanReport {
  context::DirectorySet dirs;
  // Set when the directories cannot be read or are missing; the run would
  // stop with the same text before it looks at any table.
  std::string directories_problem;
  engine::UpdatePlan plan;
};

// Runs over a read-only view of `os`: files are opened to be read, and no
// file or folder is created, written, moved or deleted, not even the
// working folders an update creates. Never throws; a fault becomes the
// report's directories problem.
PlanReport PlanInstallation(platform::Os& os, std::string_view version_text);

}  // namespace tabmend::host
