// The frame that every exported entry follows from its call to its return:
// empty the error text, establish the directories, do the entry's work,
// close the engine instance, hand a failure to the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "context/call.h"
#include "host/host_params.h"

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
  std::function<bool(context::Call&)> work;
  Outcome outcome = Outcome::kErrorTextSet;
  // When set, a failure's text becomes wrap_prefix + text + "]".
  std::string wrap_prefix;
};

// Runs one entry; 0 on success, -1 on failure, with the failure's text
// stored in `params` as kErrorVariable. Never throws.
std::int32_t RunEntry(context::Call& call, HostParams* params, const EntryRules& rules);

}  // namespace tabmend::host
