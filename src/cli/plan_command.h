// `tabmend plan`: prints what `tabmend update` would do, as lines or as one
// JSON object, and answers the command's exit status.
#pragma once

#include <cstdio>
#include <string>

#include "host/plan_installation.h"

namespace tabmend::cli {

// The release line, one line per update from the first, then a summary.
void PrintPlanText(const host::PlanReport& report, std::FILE* out);
// The plan as JSON; the shape is in doc/tabmend.1.txt.
void PrintPlanJson(const host::PlanReport& report, std::FILE* out);

// Plans over the system's seam and prints it; 0 when the run would
// succeed, 1 when the plan foresees its failure.
int RunPlanCommand(const std::string& version_text, bool json);

}  // namespace tabmend::cli
