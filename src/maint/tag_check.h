// Whether one tag of an index holds exactly the keys that its table's
// records give, in tag order.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "xbase/index/index_tag.h"

namespace tabmend::maint {

using TagEntries = std::vector<std::pair<std::string, std::uint32_t>>;

// `expected`: the key of every record the tag's FOR condition takes, with
// its record number, in record order (as IndexTag::KeyOf gives them).
// Walks the tag and answers what is wrong with it, one sentence each
// (empty when it is sound): entries out of order, a duplicate in a unique
// tag, a record whose key is missing, an entry no record gives. Equal keys
// may stand in any record order; a unique tag holds one record per key,
// any one that has it.
std::vector<std::string> CheckTag(xbase::IndexTag& tag, TagEntries expected);

}  // namespace tabmend::maint
