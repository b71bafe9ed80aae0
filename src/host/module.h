// The state of the loaded library: one instance, refilled by every entry.
#pragma once

#include "context/module_state.h"

namespace tabmend::host {

context::ModuleState& Module();

}  // namespace tabmend::host
