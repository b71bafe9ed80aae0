// A look at every table of an installation that changes nothing: whether
// each header agrees with its file, every record and memo can be read, and
// every tag of each production index holds exactly the keys of the records,
// in order. What it finds comes back as values, each naming the table and
// what to do about it; the caller prints them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "context/call.h"

namespace tabmend::maint {

enum class ProblemKind {
  kDirectories,         // a recorded folder is missing or not recorded
  kConfiguration,       // QUILLON.INI missing or listing no table
  kMissingTable,        // a listed table's .dbf is not there
  kMissingIndex,        // a table that needs its .mdx has none
  kHeader,              // size and header disagree in a way reindex mends
  kHeaderBeyondRepair,  // size and header disagree in a way nothing mends
  kUnreadable,          // the table does not open
  kRecord,              // a record cannot be read or has a damaged flag
  kMemo,                // a memo points outside the .dbt or cannot be read
  kIndex,               // the index does not open or a tag is wrong
  kOldStructure,        // an update's test finds the old structure
  kRelease,             // the installed release cannot be told or is unknown
  kInterrupted,         // a cut-off update left its journal; the next run finishes it
  kJournal,             // that journal cannot be read: nothing finishes it by itself
};

// Where a table comes from, which decides what can mend it.
enum class TableSource {
  kListed,      // named by QUILLON.INI: reindex and update reach it
  kDataFolder,  // another table of the data directory: nothing of ours reaches it
  kArchive,     // a claim archive folder's table: reindex reaches it
};

struct Problem {
  std::string folder;  // full path ending in "\" (empty for the installation)
  std::string table;   // file name in `folder`
  ProblemKind kind = ProblemKind::kUnreadable;
  std::string detail;  // what is wrong, in a sentence without a final stop
  std::string action;  // what to run or do about it
};

struct CheckedTable {
  std::string folder;
  std::string table;
  TableSource source = TableSource::kListed;
  bool opened = false;
  std::uint32_t records = 0;
  int memo_fields = 0;
  std::vector<std::string> tags;   // of its production index, in file order
  std::vector<std::string> notes;  // harmless oddities, such as a missing end byte
};

struct InstallationCheck {
  context::DirectorySet dirs;
  std::string config;  // the QUILLON.INI read; empty when none
  std::vector<CheckedTable> tables;
  std::vector<Problem> problems;

  bool sound() const { return problems.empty(); }
  bool TableSound(const CheckedTable& t) const;
};

// The kind's name in reports ("header", "old-structure", ...).
const char* KindName(ProblemKind kind);

// A problem of `kind` with the action that fits a table of `source`.
Problem MakeProblem(ProblemKind kind, TableSource source, std::string folder, std::string table,
                    std::string detail);

// Reads the directories from the registry into the call's state (and
// `check`), then checks the tables that
// QUILLON.INI lists, the data directory's other tables and every table of
// every claim archive folder. Opens the call's engine instance (the caller
// closes it). Run it over a platform::ReadOnlyOs: it opens every file to be
// read only, but the engine would otherwise try to open them for writing
// first. False when the directories could not be established; `*check`
// then holds that problem alone.
bool CheckInstallation(context::Call& call, InstallationCheck* check);

}  // namespace tabmend::maint
