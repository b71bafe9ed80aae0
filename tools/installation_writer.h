// Writes a sample installation from the schema history: the clone folders
// that the updates copy their new tables from, and a data directory whose
// tables stand as they did in a chosen release, with a few records each.
#pragma once

#include <string>

#include "tools/schema_history.h"
#include "xbase/engine.h"

namespace tabmend::tools {

// Below `server` (ending in a separator): "update\clone\updtNNNN\" for every
// update of the catalogue whose tables the history knows, each table as it
// stands after the newest update of that folder that replaces it.
bool WriteCloneFolders(xbase::Engine* engine, const SchemaHistory& history,
                       const std::string& server, std::string* error);

// Every table of the history into `data` as it stood before update `start`,
// with `records` records (and one deleted record) of made-up values.
// This build stops a run at an update whose conversion it does not have yet
// while a table still needs it; unless `exact` is set, a table such an
// update would change is written as it stands after that update, so that a
// run over the rest can be shown.
bool WriteDataTables(xbase::Engine* engine, const SchemaHistory& history,
                     const std::string& data, int start, int records, std::string* error,
                     bool exact = false);

// One table of `shape` at `path` (without extension), with `records` sample
// records and, when there are any, one deleted one after them.
bool WriteTable(xbase::Engine* engine, const TableShape& shape, const std::string& path,
                int records, std::string* error);

}  // namespace tabmend::tools
