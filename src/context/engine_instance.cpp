/*
 * Keeps at most one table engine per call: opening creates and configures it only when the call
 * holds none, and closing clears the handle, so both can be repeated.
 */
#include "context/engine_instance.h"

namespace tabmend::context {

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

void CloseEngine(Call& call) {
  if (call.state.EngineHandle == nullptr) return;
  xbase::code4initUndo(call.state.EngineHandle);
  call.state.EngineHandle = nullptr;
}

}  // namespace tabmend::context
