// The revenue code table through the call's engine instance.
#pragma once

#include <memory>

#include "maint/charge_table.h"

namespace tabmend::maint {

// A ChargeTable over call.state.EngineHandle. Fits ChargeTableFactory.
std::unique_ptr<ChargeTable> EngineChargeTable(context::Call& call);

}  // namespace tabmend::maint
