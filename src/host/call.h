// What every operation of one entry call works with: the OS seam, the
// module's state and the caller's parameter block. Tests build their own
// with a fake seam and a state of their own.
#pragma once

#include "host/host_params.h"
#include "host/module_state.h"
#include "platform/os.h"

namespace tabmend::host {

struct Call {
  platform::Os& os;
  ModuleState& state;
  HostParams* params = nullptr;
};

}  // namespace tabmend::host
