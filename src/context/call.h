// What every operation of one entry call works with: the OS seam and the
// module's state (error text, directories, engine instance). Tests build
// their own with a fake seam and a state of their own. The caller's
// parameter block stays with the entries; what the work needs of it is
// handed to it as plain values.
#pragma once

#include "context/module_state.h"
#include "context/run_observer.h"
#include "platform/os.h"

namespace tabmend::context {

struct Call {
  platform::Os& os;
  ModuleState& state;
  // Told what the run does; null for the entries, which show nothing.
  RunObserver* observer = nullptr;
};

}  // namespace tabmend::context
