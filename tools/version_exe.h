// A minimal 32-bit Windows executable that holds nothing but a version
// resource, so that a sample installation's QUILLON.EXE names its release
// the way the real one does.
#pragma once

#include <string>

#include "engine/release_number.h"

namespace tabmend::tools {

// The bytes of the executable; its file version (and product version) is
// `release`.
std::string VersionOnlyExe(const engine::ReleaseNumber& release);

}  // namespace tabmend::tools
