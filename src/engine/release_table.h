// Which numbered update an installation of a given release needs first.
#pragma once

#include "engine/release_number.h"

namespace tabmend::engine {

struct FirstUpdate {
  enum Kind {
    kStart,       // run the updates from `start` on
    kNothingToDo, // the installation is current
    kUnlisted,    // no release the table knows
  };
  Kind kind = kUnlisted;
  int start = 0;  // only for kStart

  friend bool operator==(const FirstUpdate&, const FirstUpdate&) = default;
};

// Looks the release up in the fixed table of releases. The release part must
// be 0; major, minor and build select the row.
FirstUpdate FirstUpdateFor(const ReleaseNumber& number);

}  // namespace tabmend::engine
