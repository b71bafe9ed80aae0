// The attachment narratives of a claim's lines (bsattach): the three free
// texts of the older structure (A_TRIPNAR, A_STRCNAR, A_CHIDESC) become
// one cleaned line each in the newer memo fields (A_TRIPDSC, A_STRCDSC,
// A_CHIRDSC) of the records that the common-field copy already carried
// into the new table. Records are matched by claim and line; when one claim
// has two old records of a line, the first with any text supplies all of it.
#pragma once

#include <string>

#include "context/call.h"

namespace tabmend::convert {

// True when every text reached its record (also when there was none, and
// when the old table has no narrative fields at all: the new table is then
// left as it is). The new table is packed and reindexed otherwise.
bool ConvertAttachNarratives(context::Call& call, const std::string& old_folder,
                             const std::string& new_folder);

}  // namespace tabmend::convert
