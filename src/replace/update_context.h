// What the replacement templates work with during one update run: the call
// (seam, directories, error text, engine instance), the run's prepared
// tables, and the table operations they need from the engine side, kept
// as hooks so that the templates can run over fakes.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "context/call.h"
#include "replace/need_test.h"
#include "replace/prepared_tables.h"

namespace tabmend::replace {

// How a common-field copy ended. A fault is what the caller reports as an
// unexpected exception (the field map overflowed).
enum class CopyAnswer { kCopied, kFailed, kFault };

struct TableOps {
  // True when the table in `folder` (or the data directory, as the test
  // says) still has the old structure. Never fails.
  std::function<bool(const NeedTest& test, const std::string& folder)> needed;
  // Carries the records of `from` + base into the empty table `to` + base.
  std::function<CopyAnswer(const std::string& from, const std::string& to,
                           const std::string& base)>
      copy_fields;
  // True when `folder` + base opens with its production index, as the field
  // copy needs it (from the backup, a copy of it). Empty: not checked.
  std::function<bool(const std::string& folder, const std::string& base)> opens;
};

struct UpdateContext {
  context::Call& call;
  PreparedTables& prepared;
  TableOps ops;
  // By update number, every folder its step listed during the run, in the
  // order first listed: its restore visits them even when a new search no
  // longer finds them (the update itself removed the marker table).
  std::map<int, std::vector<std::string>> listed{};
};

}  // namespace tabmend::replace
