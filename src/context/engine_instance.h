// The one engine instance of a call, opened by the work that needs tables
// and closed by the entry's frame.
#pragma once

#include "context/call.h"

namespace tabmend::context {

// Opens the call's engine instance with the settings every entry uses:
// production indexes not opened by themselves, access mode 1, write
// optimisation on. False (with nothing opened) when it cannot be created.
bool OpenEngine(Call& call);

// Closes the call's engine instance, if one is open.
void CloseEngine(Call& call);

}  // namespace tabmend::context
