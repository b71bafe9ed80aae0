// The patient's code carried from PT_MSA of the old patient table into
// PT_CBSA of the new one, matching patients by their control number.
#pragma once

#include <string>

#include "context/call.h"

namespace tabmend::convert {

// Fills each live new patient whose PT_CBSA is empty with the trimmed
// PT_MSA of the first live old patient of the same PT_PCN, taken as stored
// (the old table's "BY_PCN" order). A deleted old patient never hands its
// code on. An old table without PT_MSA has no codes to carry. False when a
// table, its index, the tag, PT_PCN or PT_CBSA is missing, or the engine
// fails.
bool ConvertPatientCbsa(context::Call& call, const std::string& old_folder,
                        const std::string& new_folder);

}  // namespace tabmend::convert
