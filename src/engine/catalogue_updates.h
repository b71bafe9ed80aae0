// The catalogue turned into the sequencer's entries for one run: each row
// becomes the step and restore action of its template. A row whose template
// this build does not have yet becomes an update that changes nothing and
// succeeds; one whose conversion it does not have yet stops the run while a
// table of its folders still needs it. Rows gain their procedure without a
// change to the catalogue or the sequencer.
#pragma once

#include <vector>

#include "engine/catalogue.h"
#include "engine/sequencer.h"
#include "replace/update_context.h"

namespace tabmend::engine {

// `context` must outlive the entries.
std::vector<UpdateEntry> CatalogueUpdates(replace::UpdateContext& context);

// The entry of one row; exposed for tests.
UpdateEntry UpdateFor(const CatalogueRow& row, replace::UpdateContext& context);

// Whether this build carries out the row's procedure.
bool IsBuilt(const CatalogueRow& row);

}  // namespace tabmend::engine
