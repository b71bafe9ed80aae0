/*
 * Creates and ends engine instances and exchanges their settings. The setters answer the old value
 * so that a caller can put it back; with a null engine they answer -1 and change nothing.
 */
#include "xbase/engine.h"

#include <new>

#include "xbase/table_calls.h"

namespace tabmend::xbase {

// The non-throwing new turns lack of memory into a null result.
Engine* code4initP(platform::Os& os) { return new (std::nothrow) Engine(os); }

// The loop relies on d4close taking the table out of `open_tables`; otherwise it would not end.
// The tables go before the engine because they use it.
int code4initUndo(Engine* engine) {
  if (engine == nullptr) return r4success;
  while (!engine->open_tables.empty()) d4close(engine->open_tables.back());
  delete engine;
  return r4success;
}

int code4autoOpen(Engine* engine, int value) {
  if (engine == nullptr) return -1;
  int old = engine->auto_open ? 1 : 0;
  engine->auto_open = value != 0;
  return old;
}

int code4accessMode(Engine* engine, int value) {
  if (engine == nullptr) return -1;
  int old = engine->access_mode;
  engine->access_mode = value;
  return old;
}

int code4optimizeWrite(Engine* engine, int value) {
  if (engine == nullptr) return -1;
  int old = engine->optimize_write;
  engine->optimize_write = value;
  return old;
}

int code4durableFlush(Engine* engine, int value) {
  if (engine == nullptr) return -1;
  int old = engine->durable_flush ? 1 : 0;
  engine->durable_flush = value != 0;
  return old;
}

int code4errorCode(Engine* engine, int value) {
  if (engine == nullptr) return -1;
  int old = engine->error_code;
  engine->error_code = value;
  if (value == 0) engine->error_detail.clear();
  return old;
}

}  // namespace tabmend::xbase
