// Reading a release number from the text the installer passes.
#pragma once

#include <string_view>

#include "engine/release_number.h"

namespace tabmend::engine {

// Accepts exactly four whole decimal numbers from 0 to 65535 separated by
// ".", each part and the whole text trimmed. False for anything else (fewer
// or more parts, an empty or signed part, letters, overflow); `out` may then
// hold some parts and is not to be used. Never throws.
bool ParseReleaseText(std::string_view text, ReleaseNumber* out);

}  // namespace tabmend::engine
