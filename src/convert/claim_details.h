// The claim details that the older claim record (bsclaim) kept in fields of
// its own, carried into the related tables of the same folder: the
// referring provider's name (bsrecnm "REFC"), the paperwork codes and
// control number (bsrecrn "PWC") and the provider identifier, of the service
// facility (bsrecid "FACC", qualifier "LU") when the claim names one, else
// of the payer it was sent to (bsrecid "MSCP", qualifier "1J"). A name or
// paperwork already present for the claim, or a facility identifier of
// qualifier "LU", is not written twice; payer identifiers are always
// appended, with the next sequence.
#pragma once

#include <string>

#include "context/call.h"

namespace tabmend::convert {

// True when every old claim was handled and the three related tables were
// reindexed; false on the first failure (nothing is skipped).
bool ConvertClaimDetails(context::Call& call, const std::string& old_folder,
                         const std::string& new_folder);

}  // namespace tabmend::convert
