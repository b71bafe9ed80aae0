/*
 * Rebuilds an index file from nothing, taking each tag's entries as one sorted stream. Blocks pass
 * through a buffer that hands out page numbers in advance, so a node can be referred to before it
 * reaches the file. Each tree grows from its leaves: every finished level leaves a list of pages
 * and highest keys, from which the level above is made until one node remains. Tag headers and
 * then the file header are written last, because they record roots and page counts known only by
 * then.
 */
#include "xbase/index/mdx_writer.h"

#include <algorithm>
#include <cstring>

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
    // The number moves on by whole blocks: with blocks of two pages, a block put at page 4 makes
    // the next one start at page 6. This happens before any write, so next_page_ runs ahead of the
    // file by what is buffered.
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
    // Reached only after a successful write; a failed one keeps both the buffer and its start
    // page.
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

// A finished node as its parent needs it: where it starts and the highest key beneath it.
struct ChildRef {
  std::uint32_t page;
  std::string highest;
};

// Leaves are filled straight from the sorted entries into the block; only
// the highest key of each leaf is kept, for the branch above it.
bool WriteTree(PageWriter* out, MdxTagHeader* tag, std::uint32_t block_bytes, KeySorter::Reader* in,
               std::string* error) {
  const std::uint32_t start = out->next_page();
  std::string block(block_bytes, '\0');
  std::vector<ChildRef> level;
  const std::size_t per_leaf = tag->max_keys, item = tag->item_length, klen = tag->key_length;
  std::size_t n = 0, in_leaf = 0;
  std::string_view key;
  std::uint32_t recno = 0;
  bool more = false;
  auto put_leaf = [&]() {
    Put32(&block, 0, static_cast<std::uint32_t>(in_leaf));
    // The page must be read before Put moves it on. Entries start at byte 8, each a 4-byte record
    // number followed by the key, hence the extra 4 to reach the last key.
    level.push_back({out->next_page(), in_leaf == 0 ? std::string()
                                                    : block.substr(8 + (in_leaf - 1) * item + 4, klen)});
    in_leaf = 0;
    bool ok = out->Put(block, error);
    // The block is reused, so without this a partly filled last leaf would carry entries of the
    // leaf before it.
    std::fill(block.begin(), block.end(), '\0');
    return ok;
  };
  while (true) {
    if (!in->Next(&more, &key, &recno, error)) return false;
    if (!more) break;
    const std::size_t at = 8 + in_leaf * item;
    Put32(&block, at, recno);
    std::memcpy(block.data() + at + 4, key.data(), klen);
    ++n;
    if (++in_leaf == per_leaf && !put_leaf()) return false;
  }
  // An empty tag still gets one leaf with a count of 0, so it has a root. When the last leaf came
  // out exactly full, nothing more is written.
  if ((in_leaf > 0 || level.empty()) && !put_leaf()) return false;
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
      // The first nodes take the remainder: 7 children with a fan of 3 need 3 nodes and split as
      // 3, 2, 2, where filling up would give 3, 3, 1.
      std::size_t take = level.size() / nodes + (b < level.size() % nodes ? 1 : 0);
      MdxNode branch;
      branch.branch = true;
      branch.page = out->next_page();
      for (std::size_t i = 0; i + 1 < take; ++i) {
        branch.pointers.push_back(level[pos + i].page);
        branch.keys.push_back(level[pos + i].highest);
      }
      // The last child has no key in this branch; its highest key goes up as that of the whole
      // branch.
      branch.right = level[pos + take - 1].page;
      up.push_back({branch.page, level[pos + take - 1].highest});
      pos += take;
      EncodeNode(branch, tag->item_length, &block);
      if (!out->Put(block, error)) return false;
    }
    level = std::move(up);
  }
  tag->root = level.front().page;
  // The tag's header block is not counted, as start was taken after it.
  tag->pages_used = out->next_page() - start;
  tag->has_keys = n > 0;
  return true;
}

}  // namespace

bool WriteMdxFile(platform::File* file, MdxFileHeader* header, std::vector<MdxTagHeader>* tags,
                  const std::vector<KeySorter::Reader*>& entries,
                  const std::vector<std::string>& previous_headers,
                  const platform::CalendarDate& today, bool durable, std::string* error) {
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
    if (!WriteTree(&out, &tag, header->block_bytes, entries[t], error)) return false;
    ++tag.change_counter;
  }
  // The buffer may still hold zeroed header blocks; drained later, they would overwrite the real
  // headers written below.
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
  if (!file->WriteAt(0, head.data(), head.size()) || (durable && !file->Flush())) {
    *error = "cannot write the index file";
    return false;
  }
  return true;
}

}  // namespace tabmend::xbase
