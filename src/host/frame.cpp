/*
 * Runs an entry's work between setting up the directories and closing the engine, and turns the
 * result into 0 or -1.
 */
#include "host/frame.h"

#include "context/engine_instance.h"

namespace tabmend::host {

std::int32_t RunEntry(context::Call& call, HostParams* params, const EntryRules& rules) {
  context::ModuleState& state = call.state;
  bool failed = false;
  try {
    // The state outlives a call, so text left by an earlier entry would otherwise count as this
    // one's failure.
    state.ErrorText.clear();
    if (!context::EstablishDirectories(call.os, state.dirs)) {
      state.ErrorText = kNoDirectoriesMessage;
      failed = true;
    } else {
      bool answer = false;
      try {
        // Rules without work succeed here.
        answer = rules.work ? rules.work(call) : true;
      } catch (...) {
        // Every operation catches its own faults; this only keeps one from
        // crossing into the installer.
        if (state.ErrorText.empty()) state.ErrorText = "Unexpected exception.";
        answer = false;
      }
      context::CloseEngine(call);
      // Under kWorkAnswer a true answer returns 0 even when error text is present, and that text
      // is not handed over.
      failed = rules.outcome == Outcome::kWorkAnswer ? !answer : !state.ErrorText.empty();
    }
    if (!failed && rules.outcome == Outcome::kErrorTextSet) failed = !state.ErrorText.empty();
    if (!failed) return 0;
    // With prefix "X [" and text "no file" the caller gets "X [no file]".
    if (!rules.wrap_prefix.empty() && !state.ErrorText.empty()) {
      state.ErrorText = rules.wrap_prefix + state.ErrorText + "]";
    }
    SetHostVariable(params, kErrorVariable, state.ErrorText);
    return -1;
  } catch (...) {
    context::CloseEngine(call);
    return -1;
  }
}

}  // namespace tabmend::host
