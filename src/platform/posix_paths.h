// How the POSIX seam maps the system's Windows-style paths onto a POSIX file
// system: "\" becomes "/", and a component that does not exist under its
// exact name is looked up without regard to case, as Windows would.
#pragma once

#include <string>

namespace tabmend::platform {

// Windows-style path to a native one, resolving components case-insensitively.
// A component with no match keeps its spelling (so new files get the name
// the caller gave).
std::string NativePath(const std::string& path);

// Only the separator change, no look-up.
std::string SlashPath(const std::string& path);

}  // namespace tabmend::platform
