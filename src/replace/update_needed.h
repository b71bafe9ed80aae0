// Whether a table still has the structure that an update replaces, decided
// by looking at the table itself as its test description says. Never fails:
// a table that is missing or does not open counts as needing the update
// (unless the test marks the table optional); an engine error on the way is
// cleared before the answer.
#pragma once

#include <string>

#include "context/call.h"
#include "replace/need_test.h"

namespace tabmend::replace {

// `folder` is the folder being updated (the data directory for updates of
// the data directory alone); a trailing "\" is added where missing. Uses the
// call's engine instance. A fault passes through after the tables are closed.
bool UpdateNeeded(context::Call& call, const NeedTest& test, const std::string& folder);

}  // namespace tabmend::replace
