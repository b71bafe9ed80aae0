// The work of the entry that brings the tables up to the installed release:
// find the release, open the engine instance, look up the first update and
// run the updates from it.
#pragma once

#include <string_view>

#include "context/call.h"
#include "engine/release_number.h"

namespace tabmend::engine {

inline constexpr const char* kNoReleaseMessage =
    "Unable to determine (or invalid) QUILLON.EXE version number.";
inline constexpr const char* kNoEngineMessage = "Unable to create the table engine instance.";

// The installed release: from `version_text` when it is not blank after
// trimming (the executable is then not read, even when the text is no
// release), otherwise from the file version of ServerDir + "QUILLON.EXE".
// False when neither gives one.
bool InstalledRelease(context::Call& call, std::string_view version_text, ReleaseNumber* out);

// First finishes what a journal of a cut-off run left (failing, with its
// message, when it cannot); then finds the release as InstalledRelease does.
// True when the installation is current or every update run succeeded. The
// frame closes the engine instance afterwards.
bool UpdateDatabaseStructuresWork(context::Call& call, std::string_view version_text);

}  // namespace tabmend::engine
