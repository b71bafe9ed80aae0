// The engine instance: the settings and error state that every table opened
// through it shares. The engine calls keep the names under which the rest of
// the system uses them (code4initP, d4open, f4str, ...); each returns the
// answer codes listed with it.
#pragma once

#include <string>
#include <vector>

#include "platform/os.h"
#include "xbase/io/cache_budget.h"

namespace tabmend::xbase {

class Table;

// Opens a table's production index when the instance opens indexes by
// itself (code4autoOpen). Installed by the index engine.
class ProductionIndexSupport {
 public:
  virtual ~ProductionIndexSupport() = default;
  // Called by d4open for a table whose header says it has a production
  // index; r4success, or an error that makes the open fail.
  virtual int OpenProduction(Table& table) = 0;
};

// Answer codes shared by the engine calls.
inline constexpr int r4success = 0;
inline constexpr int r4eof = 3;

class Engine {
 public:
  explicit Engine(platform::Os& os) : os_(os) {}
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  platform::Os& os() { return os_; }

  // Opening a table also opens its production index.
  bool auto_open = true;
  // 0: shared; 1: this instance alone may write while a table is open
  // (others may read); 2: exclusive.
  int access_mode = 0;
  // Non-zero: writes may be buffered until the table is closed.
  int optimize_write = 0;
  // Closing, creating or packing a table and writing an index put what was
  // written on disk (the system's flush) before they answer. A caller that
  // makes its files durable its own way, by flushing whole copies of them,
  // turns this off while it writes the files it copies.
  bool durable_flush = true;

  // The last error, 0 when none. Negative, like the codes below.
  int error_code = 0;
  // The text that belongs to `error_code`, with the detail of the failure.
  std::string error_detail;

  // Tables opened through this instance and not yet closed; code4initUndo
  // closes them.
  std::vector<Table*> open_tables;
  // Null until the index engine installs itself.
  ProductionIndexSupport* production_index = nullptr;
  // Shared by the caches of every table and index open through this instance.
  CacheBudget cache_budget;

  void SetError(int code, std::string detail) {
    error_code = code;
    error_detail = std::move(detail);
  }

 private:
  platform::Os& os_;
};

// Creates an engine instance over `os`; null on failure.
Engine* code4initP(platform::Os& os);
// Ends the instance (closing whatever it still has open); 0 on success.
int code4initUndo(Engine* engine);
// Each setter answers the previous value.
int code4autoOpen(Engine* engine, int value);
int code4accessMode(Engine* engine, int value);
int code4optimizeWrite(Engine* engine, int value);
int code4durableFlush(Engine* engine, int value);
// Sets the error code (0 clears it) and answers the previous one.
int code4errorCode(Engine* engine, int value);

}  // namespace tabmend::xbase
