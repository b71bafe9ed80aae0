/*
 * Keeps one ModuleState for the process, built on first use.
 */
#include "host/module.h"

namespace tabmend::host {

context::ModuleState& Module() {
  static context::ModuleState state;
  return state;
}

}  // namespace tabmend::host
