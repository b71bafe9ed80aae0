// The submitters' ANSI X12 versions and output type, set to the one version
// and output that the release sends.
#pragma once

#include <string>

#include "context/call.h"

namespace tabmend::convert {

// Overwrites the versions and the output type of every live submitter of
// new_folder's "submit" (old_folder is not used); S_ANSIVDN gets the version
// only where S_TYPE is "1" and is cleared elsewhere. A table without S_TYPE
// reads it as empty. False when the table, its index or a field written is
// missing, or the engine fails.
bool ConvertSubmitterVersions(context::Call& call, const std::string& old_folder,
                              const std::string& new_folder);

}  // namespace tabmend::convert
