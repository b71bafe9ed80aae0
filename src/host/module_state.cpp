/*
 * Hands out a single static ModuleState, constructed at the first call.
 */
#include "host/module_state.h"

namespace tabmend::host {

ModuleState& Module() {
  static ModuleState state;
  return state;
}

}  // namespace tabmend::host
