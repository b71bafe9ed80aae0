// The frame of a conversion that works on several tables at once: each is
// opened with its index and tag and put on its first record (OpenAtTop),
// the work runs, and every table is closed in the order it was opened,
// whatever the outcome, before the engine's error is cleared.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "context/call.h"
#include "context/directories.h"
#include "convert/convert_table.h"
#include "convert/open_at_top.h"
#include "xbase/engine.h"

namespace tabmend::convert {

// True when every table closed cleanly; all are closed either way.
inline bool CloseInOrder(std::initializer_list<ConvertTable*> tables) {
  bool ok = true;
  for (ConvertTable* table : tables) ok = table->Close() && ok;
  return ok;
}

// `Work` has a constructor taking the call, Run(old folder, new folder) and
// Close(); the folders get their trailing backslash here.
template <class Work>
bool RunConversion(context::Call& call, const std::string& old_folder, const std::string& new_folder) {
  Work work(call);
  const bool done = work.Run(context::AddTrailingBackslash(old_folder), context::AddTrailingBackslash(new_folder));
  const bool closed = work.Close();
  xbase::code4errorCode(call.state.EngineHandle, 0);
  return done && closed;
}

}  // namespace tabmend::convert
