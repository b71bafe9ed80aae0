// Carries the records of a table into an empty table of a new structure:
// fields are matched by name, records keep their order, deleted records stay
// behind, and the target's index is rebuilt at the end. Only the target is
// written.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "replace/update_context.h"
#include "xbase/engine.h"

namespace tabmend::replace {

// The most fields one copy matches; a source with more fields to look at
// ends the copy with a fault.
inline constexpr std::size_t kFieldMapSize = 512;

// For a caller that shows a long copy: told now and then how many source
// records were read of how many, and given the records carried at the end.
struct CopyWatch {
  std::function<void(long done, long total)> progress;  // may be empty
  long carried = 0;                                      // set once copied
};

// Source: `from` + base + ".dbf" with its ".mdx"; target: the same names in
// `to` (trailing "\" added where missing). kFailed when a table or index
// does not open, a positioning or a move answers neither a record nor end of
// file, a source memo cannot be read, or an append, write or rebuild answers
// non-zero. Leaves nothing open and the
// engine's error code cleared.
CopyAnswer CopyCommonFields(xbase::Engine* engine, const std::string& from,
                            const std::string& to, const std::string& base,
                            std::size_t map_size = kFieldMapSize, CopyWatch* watch = nullptr);

}  // namespace tabmend::replace
