// `tabmend check`: prints what the installation check found, as lines or
// as one JSON object, and answers the command's exit status.
#pragma once

#include <cstdio>
#include <string>

#include "host/check_installation.h"

namespace tabmend::cli {

// One line per problem ("FOLDER+TABLE: detail -- action"), then a summary.
void PrintCheckText(const host::CheckReport& report, std::FILE* out);
// The report as JSON; the shape is in doc/tabmend.1.txt.
void PrintCheckJson(const host::CheckReport& report, std::FILE* out);

// Runs the check over the system's seam and prints it; 0 when every table
// is sound, 1 otherwise.
int RunCheckCommand(const std::string& version_text, bool json);

}  // namespace tabmend::cli
