// Writes a sample installation from the schema history: the clone folders
// that the updates copy their new tables from, a data directory whose tables
// stand as they did in a chosen release, and claim archive folders beside
// it, with as many made-up records as asked for.
#pragma once

#include <string>
#include <vector>

#include "tools/schema_history.h"
#include "xbase/engine.h"

namespace tabmend::tools {

// Below `server` (ending in a separator): "update\clone\updtNNNN\" for every
// update of the catalogue whose tables the history knows, each table as it
// stands after the newest update of that folder that replaces it.
bool WriteCloneFolders(xbase::Engine* engine, const SchemaHistory& history,
                       const std::string& server, std::string* error);

// Every table of the history that an installation before update `start`
// has, into `data` as it stood then, with `records` records (and one
// deleted record) of made-up values.
// This build stops a run at an update whose conversion it does not have yet
// while a table of any of its folders still needs it; unless `exact` is set, a table such an
// update would change is written as it stands after that update, so that a
// run over the rest can be shown.
bool WriteDataTables(xbase::Engine* engine, const SchemaHistory& history,
                     const std::string& data, int start, long records, std::string* error,
                     bool exact = false);

// The claim tables (those the catalogue replaces or brings in folder by
// folder) of one family: "bc" (institutional claims) or "bs" (professional
// claims), in the order of the history.
std::vector<std::string> ClaimTables(const SchemaHistory& history, const std::string& family);

// `folders` claim archive folders below each archive root of `data`
// ("archub92\2001\", ... and "arch1500\2001\", ...). An archive of the
// "archub92" root holds the institutional claim tables, one of "arch1500"
// the professional ones, each as it stood before update `start` (or after
// an update whose conversion this build does not have yet, as above), with
// `records` records a table.
bool WriteArchiveFolders(xbase::Engine* engine, const SchemaHistory& history,
                         const std::string& data, int start, int folders, long records,
                         std::string* error);

// `install` + "QUILLON.INI" with every data table of an installation before
// update `start` in its "Database Tables" section, as the application lists
// them for the reindex entry.
bool WriteConfigFile(platform::Os& os, const SchemaHistory& history, const std::string& install,
                     int start, std::string* error);

// One table of `shape` at `path` (without extension), with `records` sample
// records and, when there are any, one deleted one after them. The index is
// built once, after the records.
bool WriteTable(xbase::Engine* engine, const TableShape& shape, const std::string& path,
                long records, std::string* error);

}  // namespace tabmend::tools
