// The conversions that move the identifiers of a claim's providers out of
// fixed fields of the old claim and line records into the identifier table
// beside them, one record per identifier:
//
//   conversion                    old table  walked by  identifier table  role codes
//   ConvertPhysicianIds           bcclaim    CLM_ALL    bcrecid           ATTC OPRC OTHC
//   ConvertReferringFacilityIds   bsclaim    CLM_ALL    bsrecid           REFC FACC
//   ConvertPurchasedServiceIds    bslines    L_CLAIM    bsrecid           PSSL
//   ConvertLineProviderIds        bslinesa   L_CLAIM    bsrecid           SUPL ORDL REFL FACL
//
// Each rebuilds the records of its role codes from the old table alone, so
// running it again on the same folders gives the same records. Records of
// other role codes stay as they are. Old tables lacking CLAIM (or LINE for
// the line tables), or a new table lacking a field the conversion writes,
// fail the conversion.
#pragma once

#include <string>

#include "context/call.h"

namespace tabmend::convert {

// Attending, operating and other physicians. Also moves the names of the
// other physicians up into an empty operating or first-other slot of the
// new claim record, and gives the operating and other roles the
// identifiers of the physicians whose names end up in those slots.
bool ConvertPhysicianIds(context::Call& call, const std::string& old_folder,
                         const std::string& new_folder);
// Referring provider and facility of a professional claim.
bool ConvertReferringFacilityIds(context::Call& call, const std::string& old_folder,
                                 const std::string& new_folder);
// Purchased service provider of a professional claim line.
bool ConvertPurchasedServiceIds(context::Call& call, const std::string& old_folder,
                                const std::string& new_folder);
// Supervising, ordering and referring provider and facility of a line.
bool ConvertLineProviderIds(context::Call& call, const std::string& old_folder,
                            const std::string& new_folder);

}  // namespace tabmend::convert
