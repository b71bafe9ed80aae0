#include "host/frame.h"

namespace tabmend::host {

bool OpenEngine(Call& call) {
  if (call.state.EngineHandle != nullptr) return true;
  xbase::Engine* engine = xbase::code4initP(call.os);
  if (engine == nullptr) return false;
  xbase::code4autoOpen(engine, 0);
  xbase::code4accessMode(engine, 1);
  xbase::code4optimizeWrite(engine, -1);
  call.state.EngineHandle = engine;
  return true;
}

namespace {

void CloseEngine(Call& call) {
  if (call.state.EngineHandle == nullptr) return;
  xbase::code4initUndo(call.state.EngineHandle);
  call.state.EngineHandle = nullptr;
}

}  // namespace

std::int32_t RunEntry(Call& call, const EntryRules& rules) {
  ModuleState& state = call.state;
  bool failed = false;
  try {
    state.ErrorText.clear();
    if (!EstablishDirectories(call.os, state.dirs)) {
      state.ErrorText = kNoDirectoriesMessage;
      failed = true;
    } else {
      bool answer = false;
      try {
        answer = rules.work ? rules.work(call) : true;
      } catch (...) {
        // Every Part catches its own faults; this only keeps one from
        // crossing into the installer.
        if (state.ErrorText.empty()) state.ErrorText = "Unexpected exception.";
        answer = false;
      }
      CloseEngine(call);
      failed = rules.outcome == Outcome::kWorkAnswer ? !answer : !state.ErrorText.empty();
    }
    if (!failed && rules.outcome == Outcome::kErrorTextSet) failed = !state.ErrorText.empty();
    if (!failed) return 0;
    if (!rules.wrap_prefix.empty() && !state.ErrorText.empty()) {
      state.ErrorText = rules.wrap_prefix + state.ErrorText + "]";
    }
    SetHostVariable(call.params, kErrorVariable, state.ErrorText);
    return -1;
  } catch (...) {
    CloseEngine(call);
    return -1;
  }
}

}  // namespace tabmend::host
