// The state one loaded library keeps. Only the error text outlasts a call;
// the rest is refilled by every entry.
#pragma once

#include <string>

#include "context/directories.h"
#include "xbase/engine.h"

namespace tabmend::context {

struct ModuleState {
  std::string ErrorText;
  DirectorySet dirs;
  // The engine instance of the running call; null outside it.
  xbase::Engine* EngineHandle = nullptr;
};

}  // namespace tabmend::context
