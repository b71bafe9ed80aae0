// The frame that every exported entry follows from its call to its return:
// empty the error text, establish the directories, do the entry's work,
// close the engine instance, hand a failure to the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/call.h"

namespace tabmend::host {

inline constexpr const char* kNoDirectoriesMessage =
    "Unable to locate (or create) critical directories.";
inline constexpr const char* kErrorVariable = "TABMEND_ERR";

enum class Outcome {
  kWorkAnswer,     // fails when the work answers false
  kErrorTextSet,   // fails when the error text is not empty afterwards
};

struct EntryRules {
  // The entry's own work, run once the directories are established.
  std::function<bool(Call&)> work;
  Outcome outcome = Outcome::kErrorTextSet;
  // When set, a failure's text becomes wrap_prefix + text + "]".
  std::string wrap_prefix;
};

// Runs one entry; 0 on success, -1 on failure. Never throws.
std::int32_t RunEntry(Call& call, const EntryRules& rules);

// Opens the call's engine instance with the settings every entry uses:
// production indexes not opened by themselves, access mode 1, write
// optimisation on. False (with nothing opened) when it cannot be created.
bool OpenEngine(Call& call);

}  // namespace tabmend::host
