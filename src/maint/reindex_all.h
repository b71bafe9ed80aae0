// The work of the entry ReindexAllDatabaseFiles: mend the header and rebuild
// the production index of every table that the configuration file lists, then
// of every table in the claim archive folders, stopping at the first table
// that cannot be found or reindexed.
#pragma once

#include <functional>
#include <string>

#include "context/call.h"

namespace tabmend::maint {

inline constexpr const char* kConfigFileName = "QUILLON.INI";
inline constexpr const char* kTablesSection = "Database Tables";
// The listed table that may lack its index file.
inline constexpr const char* kIndexOptionalTable = "UTILMAST";

inline constexpr const char* kNoEngineMessage = "Unable to create the table engine instance.";

// Rebuilds the index of the table `folder` + `base` + ".DBF" from its
// `folder` + `base` + ".MDX". On failure answers false and sets `*detail` to
// the reason, which may be empty; the run's message then has no brackets.
using TableReindexer = std::function<bool(context::Call& call, const std::string& folder,
                                          const std::string& base, std::string* detail)>;

// Runs after the directories are established, and first finishes what the
// journal of a cut-off update left (failing with its message when it cannot). Sets call.state.ErrorText on
// failure and answers whether it stayed empty. Opens the call's engine
// instance once the configuration file is found; the frame closes it.
bool ReindexAllDatabaseFiles(context::Call& call, const TableReindexer& reindex);

}  // namespace tabmend::maint
