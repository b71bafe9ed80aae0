// The installed release as the file version of the application's executable.
#pragma once

#include <string>

#include "engine/release_number.h"
#include "platform/os.h"

namespace tabmend::engine {

// The file version (major, minor, release, build) of the version resource of
// the executable at `path`; false when there is no file, no version resource
// or no fixed file information in it.
bool ReadExeRelease(platform::Os& os, const std::string& path, ReleaseNumber* out);

}  // namespace tabmend::engine
