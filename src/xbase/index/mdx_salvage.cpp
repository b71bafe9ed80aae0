#include "xbase/index/mdx_salvage.h"

#include "xbase/index/mdx_layout.h"

namespace tabmend::xbase {

namespace {

// The tag header's FOR condition starts at this offset; its flag at 245.
constexpr std::size_t kFilterEnd = 762 + kMdxMaxExpression;
constexpr std::size_t kHasFilter = 245;
// Far beyond any page number, so that the header checks accept tag blocks
// past a cut; each block is then checked against what could be read.
constexpr std::uint64_t kAnySize = 1ULL << 40;

bool ReadUpTo(platform::File& file, std::uint64_t offset, std::size_t n, std::string* bytes) {
  bytes->assign(n, '\0');
  std::size_t got = 0;
  if (!file.ReadAt(offset, bytes->data(), n, &got)) return false;
  bytes->resize(got);
  return true;
}

}  // namespace

bool SalvageTagDefinitions(platform::File& file, std::vector<TagDefinition>* tags,
                           std::string* error) {
  tags->clear();
  std::string head;
  if (!ReadUpTo(file, 0, kMdxHeaderBytes, &head) || head.size() < kMdxHeaderBytes) {
    *error = "the index file is shorter than its header";
    return false;
  }
  MdxFileHeader header;
  std::vector<MdxTagHeader> found;
  if (!ParseMdxHeader(head, kAnySize, &header, &found, error)) return false;
  if (found.empty()) {
    *error = "the index file names no tag";
    return false;
  }
  for (MdxTagHeader& tag : found) {
    std::string block;
    if (!ReadUpTo(file, static_cast<std::uint64_t>(tag.header_page) * kMdxPageBytes,
                  header.block_bytes, &block)) {
      *error = "the header of tag " + tag.name + " cannot be read";
      return false;
    }
    const bool has_filter = block.size() > kHasFilter && block[kHasFilter] != 0;
    if (block.size() < kMdxPageBytes || (has_filter && block.size() < kFilterEnd)) {
      *error = "the header of tag " + tag.name + " is cut short";
      return false;
    }
    block.resize(header.block_bytes, '\0');
    if (!ParseTagHeader(block, header, kAnySize, &tag, error)) return false;
    tags->push_back({tag.name, tag.expression, tag.filter, tag.unique, tag.descending});
  }
  return true;
}

}  // namespace tabmend::xbase
