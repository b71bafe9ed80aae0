// The provider table's POA-required flag: "Y" for every provider of the
// line of business "MCA" whose provider number under the qualifier "1C" (or,
// for the main identifier, under none) has the shape of such a provider.
#pragma once

#include <string>
#include <string_view>

#include "context/call.h"

namespace tabmend::convert {

// Six characters, "0" in the third place and digits in the last three.
bool IsPoaProviderNumber(std::string_view text);

// Sets P_POAREQD of each qualifying live provider of new_folder's "bcprov"
// (old_folder is not used); the flag of the others is left as it is. False
// when the table, its index or one of the eight fields is missing, or the
// engine fails.
bool ConvertProviderPoaRequired(context::Call& call, const std::string& old_folder,
                                const std::string& new_folder);

}  // namespace tabmend::convert
