#include "xbase/index/mdx_writer.h"

#include <algorithm>

#include "xbase/index/mdx_node.h"

namespace tabmend::xbase {

namespace {

// Blocks go out in page order through one buffer.
class PageWriter {
 public:
  PageWriter(platform::File* file, std::uint32_t block_bytes, std::uint32_t first_page)
      : file_(file), block_bytes_(block_bytes), next_page_(first_page),
        buffer_start_(first_page) {}

  std::uint32_t next_page() const { return next_page_; }

  bool Put(const std::string& block, std::string* error) {
    buffer_ += block;
    next_page_ += block_bytes_ / kMdxPageBytes;
    return buffer_.size() < (1u << 20) || Drain(error);
  }

  bool Drain(std::string* error) {
    if (buffer_.empty()) return true;
    if (!file_->WriteAt(static_cast<std::uint64_t>(buffer_start_) * kMdxPageBytes, buffer_.data(),
                        buffer_.size())) {
      *error = "cannot write the index file";
      return false;
    }
    buffer_start_ = next_page_;
    buffer_.clear();
    return true;
  }

 private:
  platform::File* file_;
  std::uint32_t block_bytes_;
  std::uint32_t next_page_;
  std::uint32_t buffer_start_;
  std::string buffer_;
};

struct ChildRef {
  std::uint32_t page;
  std::string highest;
};

bool WriteTree(PageWriter* out, MdxTagHeader* tag, std::uint32_t block_bytes, const KeyRun& run,
               std::string* error) {
  const std::uint32_t start = out->next_page();
  std::string block(block_bytes, '\0');
  std::vector<ChildRef> level;
  std::size_t per_leaf = tag->max_keys;
  std::size_t n = run.size();
  std::size_t leaves = std::max<std::size_t>(1, (n + per_leaf - 1) / per_leaf);
  for (std::size_t l = 0; l < leaves; ++l) {
    MdxNode leaf;
    leaf.page = out->next_page();
    std::size_t begin = l * per_leaf, end = std::min(n, begin + per_leaf);
    for (std::size_t i = begin; i < end; ++i) {
      leaf.keys.emplace_back(run.key(i));
      leaf.pointers.push_back(run.recno(i));
    }
    EncodeNode(leaf, tag->item_length, &block);
    level.push_back({leaf.page, leaf.keys.empty() ? std::string() : leaf.keys.back()});
    if (!out->Put(block, error)) return false;
  }
  tag->first_leaf = level.front().page;
  tag->last_leaf = level.back().page;
  // Branches hold up to `fan` children; spreading them evenly leaves no
  // branch with a single child.
  const std::size_t fan = std::min<std::size_t>(tag->max_keys, (block_bytes - 12) / tag->item_length) + 1;
  while (level.size() > 1) {
    std::size_t nodes = (level.size() + fan - 1) / fan;
    std::vector<ChildRef> up;
    std::size_t pos = 0;
    for (std::size_t b = 0; b < nodes; ++b) {
      std::size_t take = level.size() / nodes + (b < level.size() % nodes ? 1 : 0);
      MdxNode branch;
      branch.branch = true;
      branch.page = out->next_page();
      for (std::size_t i = 0; i + 1 < take; ++i) {
        branch.pointers.push_back(level[pos + i].page);
        branch.keys.push_back(level[pos + i].highest);
      }
      branch.right = level[pos + take - 1].page;
      up.push_back({branch.page, level[pos + take - 1].highest});
      pos += take;
      EncodeNode(branch, tag->item_length, &block);
      if (!out->Put(block, error)) return false;
    }
    level = std::move(up);
  }
  tag->root = level.front().page;
  tag->pages_used = out->next_page() - start;
  tag->has_keys = n > 0;
  return true;
}

}  // namespace

bool WriteMdxFile(platform::File* file, MdxFileHeader* header, std::vector<MdxTagHeader>* tags,
                  const std::vector<const KeyRun*>& entries,
                  const std::vector<std::string>& previous_headers,
                  const platform::CalendarDate& today, std::string* error) {
  if (!file->Truncate(0)) {
    *error = "cannot empty the index file";
    return false;
  }
  PageWriter out(file, header->block_bytes, kMdxHeaderBytes / kMdxPageBytes);
  std::vector<std::string> headers(tags->size());
  for (std::size_t t = 0; t < tags->size(); ++t) {
    MdxTagHeader& tag = (*tags)[t];
    tag.header_page = out.next_page();
    // Placeholder; the header block is written again once the tree is known.
    if (!out.Put(std::string(header->block_bytes, '\0'), error)) return false;
    if (!WriteTree(&out, &tag, header->block_bytes, *entries[t], error)) return false;
    ++tag.change_counter;
  }
  if (!out.Drain(error)) return false;
  header->pages_in_file = out.next_page();
  header->first_free = 0;
  header->tag_count = static_cast<std::uint16_t>(tags->size());
  for (std::size_t t = 0; t < tags->size(); ++t) {
    const MdxTagHeader& tag = (*tags)[t];
    std::string previous = t < previous_headers.size() ? previous_headers[t] : std::string();
    std::string block =
        BuildTagHeader(tag, header->block_bytes, header->language_driver, previous, today);
    if (!file->WriteAt(static_cast<std::uint64_t>(tag.header_page) * kMdxPageBytes, block.data(),
                       block.size())) {
      *error = "cannot write the index file";
      return false;
    }
  }
  std::string head = BuildMdxHeader(*header, *tags, today);
  if (!file->WriteAt(0, head.data(), head.size()) || !file->Flush()) {
    *error = "cannot write the index file";
    return false;
  }
  return true;
}

}  // namespace tabmend::xbase
