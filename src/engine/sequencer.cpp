/*
 * Walks the entries in the given order, passing each step its own flag, and on the first failure
 * hands the same flags to RollBackUpdates, which restores in reverse order.
 */
#include "engine/sequencer.h"

#include "context/update_message.h"

namespace tabmend::engine {

bool RunUpdates(int start, std::span<const UpdateEntry> updates, AppliedFlags& applied,
                std::string& error_text, context::RunObserver* observer) {
  applied.ClearAll();
  error_text.clear();
  bool ok = true;
  for (const UpdateEntry& entry : updates) {
    if (entry.number < start) continue;
    if (observer != nullptr) observer->UpdateStarted(entry.number);
    try {
      // The flag goes in by reference, so one set before the step throws survives, and the
      // rollback below covers the failing update too.
      ok = entry.step(applied[entry.number]);
    } catch (...) {
      error_text = context::UpdateMessage(entry.number, context::kUnexpected);
      ok = false;
    }
    if (observer != nullptr) observer->UpdateFinished(entry.number, ok);
    if (!ok) {
      RollBackUpdates(updates, applied);
      if (observer != nullptr) observer->RunStopped(entry.number, error_text);
      break;
    }
  }
  return ok;
}

void RollBackUpdates(std::span<const UpdateEntry> updates, const AppliedFlags& applied) {
  for (auto it = updates.rbegin(); it != updates.rend(); ++it) {
    if (!applied.IsSet(it->number) || !it->restore) continue;
    try {
      it->restore();
    } catch (...) {
      // A restore that cannot finish must not keep the others from running.
    }
  }
}

}  // namespace tabmend::engine
