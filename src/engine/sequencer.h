// Runs the numbered updates in ascending order from a start number, stops at
// the first that fails and then puts back, newest first, every table that
// the run had begun to replace. Knows nothing about tables: each update is a
// step action and a restore action.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "context/run_observer.h"
#include "engine/applied_flags.h"

namespace tabmend::engine {

struct UpdateEntry {
  int number = 0;
  // Sets its flag false first, true before it changes a live file; answers
  // false only with its message in the error text; lets no fault out.
  std::function<bool(bool& applied)> step;
  // Puts the update's tables back from the backups; reports nothing.
  std::function<void()> restore;
};

// Clears every flag and `error_text`, then calls the step action of every
// entry (ascending, as given) whose number is at least `start`, until one
// answers false; then rolls back. True when every step called succeeded,
// also when none was called. A step action that lets a fault out is treated
// as one that reported "Unexpected exception.". `observer`, when set, is
// told each update's start and end, and where the run stopped once it is
// rolled back.
bool RunUpdates(int start, std::span<const UpdateEntry> updates, AppliedFlags& applied,
                std::string& error_text, context::RunObserver* observer = nullptr);

// Calls the restore action of every entry whose flag is set, last entry first.
void RollBackUpdates(std::span<const UpdateEntry> updates, const AppliedFlags& applied);

}  // namespace tabmend::engine
