// What an update run would do, worked out without changing a file: the
// installed release, the first update, and for every update from there
// whether it is needed, in which folders, with which tables and records, or
// where the run would stop and with which message.
//
// A plan follows the run update by update. Once an earlier update of the
// plan replaces a table in a folder (or brings it in), later tests on that
// table are made on the clone table that replaces it, whose header and index
// tags are in the clone folder, not on the live table that is still there.
// What cannot be known without writing (a file another program holds, a
// full disk, a record the field copy cannot carry) is not foreseen.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "context/call.h"
#include "engine/release_table.h"

namespace tabmend::engine {

enum class PlanVerdict {
  kNotNeeded,   // every table it looks at has its new structure
  kNeeded,      // it replaces (or brings in) the tables listed
  kFails,       // the run stops here with `message` and is rolled back
  kPassedOver,  // this build does nothing for it; `folders` says where it is due
};

struct PlannedTable {
  std::string table;  // base name, lower case
  long records = 0;   // records the copy would carry (deleted ones stay behind)
  // An earlier update's conversion adds records to the table, which only
  // the run can count: `records` is then the least the copy carries.
  bool at_least = false;
  // Tested on the clone table an earlier update of the plan puts there.
  bool earlier_update = false;
};

struct PlannedFolder {
  std::string folder;  // below the data directory: "" or "archub92\2004\"
  std::vector<PlannedTable> tables;
};

struct PlannedUpdate {
  int number = 0;
  PlanVerdict verdict = PlanVerdict::kNotNeeded;
  bool introduction = false;           // copies missing empty tables in
  std::vector<PlannedFolder> folders;  // kNeeded, kPassedOver: where; kFails: may be empty
  std::string message;                 // kFails: the run's text
};

struct UpdatePlan {
  bool release_found = false;
  std::string release;                 // "major.minor.release.build"
  bool release_from_text = false;      // the given text, else QUILLON.EXE's file version
  FirstUpdate first;
  // A cut-off run's journal that the run finishes first; the tables it
  // names are put back from their copies before any update.
  bool interrupted = false;
  std::vector<PlannedUpdate> updates;  // from the first update, up to one that fails
  // The run's failure text where the plan foresees one: the release, or the
  // update that fails. Empty: the run would succeed.
  std::string failure;
};

// Works over the call's directories (read, not created) and its engine
// instance, which must be open. Only opens files to read them; run it over
// a platform::ReadOnlyOs to be sure.
UpdatePlan PlanUpdates(context::Call& call, std::string_view version_text);

}  // namespace tabmend::engine
