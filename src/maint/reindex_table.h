// Rebuilding one table's production index through the call's engine.
#pragma once

#include <string>

#include "context/call.h"

namespace tabmend::maint {

// Opens `folder` + `base` + ".DBF" and its index `folder` + `base` + ".MDX"
// and rebuilds every tag. An index file that does not open (cut short,
// damaged trees) is made anew from the tag definitions it still holds. On
// failure `*detail` becomes "Unable to open database file.", "Unable to
// open index file." (not even its tag definitions can be read) or the
// engine's text for the rebuild's answer (which may be empty). Closes what it opened and
// clears the engine's error code in every case. Fits TableReindexer.
bool ReindexTable(context::Call& call, const std::string& folder, const std::string& base,
                  std::string* detail);

}  // namespace tabmend::maint
