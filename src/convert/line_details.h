// Update0169's conversion of the service line details. The old line record
// kept four provider names, a narrative, two reference numbers, a
// deductible and a coinsurance amount; the new structure keeps them as
// records of the related tables, tied to the claim and the line number:
// names in bsrecnm ("PSSL", "ORDL", "REFL", "SUPL"), the narrative's lines
// in bsrecrn ("NKL"), the references in bsrecid ("MSCL") and the amounts in
// bscob ("CL", group "PR", reason "1" deductible, "2" coinsurance).
//
// A line that already has a name of a type, a narrative or references gets
// none of that kind again, and an adjustment of a group and reason the line
// already has is not repeated, so a second run adds nothing.
//
// Reads bslinesa (tag "L_CLAIM") of the old folder; writes bsrecnm,
// bsrecrn, bsrecid and bscob of the new folder.
#pragma once

#include <string>
#include <string_view>

#include "context/call.h"

namespace tabmend::convert {

bool ConvertLineDetails(context::Call& call, const std::string& old_folder,
                        const std::string& new_folder);

// The purchased service provider's name as one text, "LAST, FIRST MIDDLE",
// in its parts; without a comma the whole text is the last name.
struct SplitName {
  std::string last, first, middle;
};
SplitName SplitPurchasedServiceName(std::string_view text);

}  // namespace tabmend::convert
