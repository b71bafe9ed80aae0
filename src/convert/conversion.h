// A data conversion: fills the fields of an update's new tables that the
// common-field copy cannot fill, from the old tables. `old_folder` holds the
// old tables (the backup of the folder, or the live folder where the update
// says so), `new_folder` the working copies being filled; both end in "\".
// The engine instance is the call's. A conversion answers false on any
// failure and sets no message: the update reports it, and the run rolls back.
#pragma once

#include <string>

#include "context/call.h"

namespace tabmend::convert {

using Conversion = bool (*)(context::Call& call, const std::string& old_folder,
                            const std::string& new_folder);

}  // namespace tabmend::convert
