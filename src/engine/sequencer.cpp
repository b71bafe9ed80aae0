#include "engine/sequencer.h"

#include "context/update_message.h"

namespace tabmend::engine {

bool RunUpdates(int start, std::span<const UpdateEntry> updates, AppliedFlags& applied,
                std::string& error_text) {
  applied.ClearAll();
  error_text.clear();
  bool ok = true;
  for (const UpdateEntry& entry : updates) {
    if (entry.number < start) continue;
    try {
      ok = entry.step(applied[entry.number]);
    } catch (...) {
      error_text = context::UpdateMessage(entry.number, context::kUnexpected);
      ok = false;
    }
    if (!ok) break;
  }
  if (!ok) RollBackUpdates(updates, applied);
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
