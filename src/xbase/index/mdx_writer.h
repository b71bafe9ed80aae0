// Writes a whole .mdx file in one pass: pages 0-3, then for each tag its
// header block followed by its tree, loaded bottom-up from sorted entries
// (full leaves, then each branch level over the one below). The entries
// are read once, in order, from the sorter.
#pragma once

#include <string>
#include <vector>

#include "platform/os.h"
#include "xbase/index/key_sorter.h"
#include "xbase/index/mdx_layout.h"

namespace tabmend::xbase {

// `tags` come with name, type, sizes, flags and texts set; the writer fills
// in pages, roots, leaves and counts. `previous_headers[i]` (may be empty)
// keeps the uninterpreted bytes of tag i's old header block. The file is
// cut to the new length. The headers carry `today` as their date. `durable`
// also puts the file on disk (File::Flush) before answering.
bool WriteMdxFile(platform::File* file, MdxFileHeader* header, std::vector<MdxTagHeader>* tags,
                  const std::vector<KeySorter::Reader*>& entries,
                  const std::vector<std::string>& previous_headers,
                  const platform::CalendarDate& today, bool durable, std::string* error);

}  // namespace tabmend::xbase
