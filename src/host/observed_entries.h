// The update and reindex entries as the tabmend command calls them: the same
// frame and work as the exported entries, with an observer that is told
// what the run does. The exported entries never pass one.
#pragma once

#include <cstdint>

#include "context/run_observer.h"
#include "host/host_params.h"

namespace tabmend::host {

// As UpdateDatabaseStructures(params), telling `observer` (may be null).
std::int32_t ObservedUpdateDatabaseStructures(HostParams* params, context::RunObserver* observer);

// As ReindexAllDatabaseFiles(params), telling `observer` each table it
// reindexed.
std::int32_t ObservedReindexAllDatabaseFiles(HostParams* params, context::RunObserver* observer);

}  // namespace tabmend::host
