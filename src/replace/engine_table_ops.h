// The table operations of the replacement templates as the engine carries
// them out, over the call's engine instance.
#pragma once

#include "context/call.h"
#include "replace/update_context.h"

namespace tabmend::replace {

TableOps EngineTableOps(context::Call& call);

}  // namespace tabmend::replace
