// An update that brings new, empty tables into the data directory and every
// claim archive folder that holds its marker table. It adds what is missing
// and changes nothing else, so it has no test, no backup and nothing to undo:
// its applied flag is never set and its restore does nothing.
#pragma once

#include <string>
#include <vector>

#include "context/call.h"

namespace tabmend::replace {

struct TableIntroduction {
  int number = 0;
  std::string marker;               // ".dbf" file that makes an archive folder a claim folder
  std::vector<std::string> tables;  // base names, lower case, in order
  int clone = 0;                    // "updt" + four digits below the server's clone folder
};

// The step action. For every folder ("" first, then the archive folders
// holding the marker) it creates the folder when it is no directory and,
// for each table whose .dbf is not there, copies the clone's .dbf and .mdx
// in whole: both are staged and flushed, the .mdx takes its name before the
// .dbf, and a failure removes what this call placed of the table. So a .dbf
// under its own name always has its .mdx beside it, and a table this call
// could not bring in whole is left for the next run to bring in. A table
// whose .dbf is there is left alone, whatever else is missing. False at the
// first table that cannot be brought in, with the update's install message;
// a fault is "Unexpected exception.". `applied` ends false.
bool RunTableIntroduction(context::Call& call, const TableIntroduction& intro, bool& applied);

}  // namespace tabmend::replace
