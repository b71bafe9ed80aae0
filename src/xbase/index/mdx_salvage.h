// What can still be learnt from a .mdx whose trees are cut short or damaged:
// the definitions of its tags, kept in the file header and the tag header
// blocks. Nothing beyond those blocks is read.
#pragma once

#include <string>
#include <vector>

#include "platform/os.h"
#include "xbase/index/mdx_index.h"

namespace tabmend::xbase {

// The tags of `file` in file order. False with `*error` when the header or
// the part of a tag header block that holds its definition cannot be read
// or makes no sense.
bool SalvageTagDefinitions(platform::File& file, std::vector<TagDefinition>* tags,
                           std::string* error);

}  // namespace tabmend::xbase
