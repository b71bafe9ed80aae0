// The four day counts of the old claim table (covered, non-covered,
// co-insurance and lifetime reserve days) written as the claim's value code
// records "80" to "83" of the claim code table.
#pragma once

#include <string>

#include "context/call.h"

namespace tabmend::convert {

// For each live claim of old_folder's "bcclaim" (in "CLM_ALL" order) with
// any count not 0: every live value code record "80" to "83" the claim has
// in new_folder's "bcccodes" takes its count, and each missing code whose
// count is not 0 is appended after the claim's highest value code sequence.
// The code table is then packed and reindexed. An old table without any day
// count has nothing to convert and leaves the code table alone; one without
// some of them converts the others and leaves those codes as they are. False when a table, its index or tag, the
// claim number or a code record field is missing, a claim number cannot be
// read, a sequence does not fit, or the engine fails.
bool ConvertClaimDayCounts(context::Call& call, const std::string& old_folder,
                           const std::string& new_folder);

}  // namespace tabmend::convert
