/*
 * Converts between the raw bytes of an index file's header area and the structs the index code
 * works with. Reading takes two steps: the file header and tag table yield a name and a header
 * page per tag, then each tag's own block completes that entry, using the block size from the
 * first step. Both parsers refuse sizes and root or header pages that would lead outside a block
 * or the file. The two builders do the reverse and assume that their input fits.
 */
#include "xbase/index/mdx_layout.h"

#include "platform/ascii.h"

namespace tabmend::xbase {

namespace {

// Tag header offsets.
constexpr std::size_t kRoot = 0, kPagesUsed = 4, kFlags = 8, kType = 9, kDriver = 11,
                      kKeyLength = 12, kMaxKeys = 14, kSecondaryType = 16, kItemLength = 18,
                      kChangeCounter = 20, kUnique = 23, kExpression = 24, kHasFilter = 245,
                      kHasKeys = 246, kFirstLeaf = 248, kLastLeaf = 252, kCreated = 257,
                      kSingleField = 480, kFilter = 762;
constexpr std::uint8_t kFlagAlways = 0x10, kFlagDescending = 0x08, kFlagUnique = 0x40;

// Stops at a zero byte, after `max` bytes or at the end of `bytes`, so a field filled to its last
// byte needs no terminator.
std::string CText(std::string_view bytes, std::size_t at, std::size_t max) {
  std::string out;
  for (std::size_t i = at; i < bytes.size() && i < at + max && bytes[i] != '\0'; ++i) {
    out += bytes[i];
  }
  return out;
}

// Zeroes the rest of the field, so no tail of a longer old text survives. The caller makes sure
// that at + max lies within `*bytes`.
void PutText(std::string* bytes, std::size_t at, std::string_view text, std::size_t max) {
  for (std::size_t i = 0; i < max; ++i) {
    (*bytes)[at + i] = i < text.size() ? text[i] : '\0';
  }
}

// Page 4 (2048 / 512) is the lowest that can hold a block. The whole block must fit: 1024 bytes at
// page 4 need a file of at least 3072 bytes. The product is taken in 64 bits so that a huge page
// number cannot wrap.
bool PageInFile(std::uint32_t page, std::uint32_t block_bytes, std::uint64_t file_bytes) {
  return page >= kMdxHeaderBytes / kMdxPageBytes &&
         static_cast<std::uint64_t>(page) * kMdxPageBytes + block_bytes <= file_bytes;
}

}  // namespace

std::array<std::uint8_t, 3> MdxDate(const platform::CalendarDate& date) {
  return {static_cast<std::uint8_t>(date.year - 1900), static_cast<std::uint8_t>(date.month),
          static_cast<std::uint8_t>(date.day)};
}

// Adds the 4-byte pointer and rounds up to a multiple of 4: a 10-byte key gives 17 / 4 * 4 = 16,
// an 8-byte key 15 / 4 * 4 = 12.
std::uint16_t ItemLength(int key_length) {
  return static_cast<std::uint16_t>((key_length + 4 + 3) / 4 * 4);
}

// The 12 bytes set aside are the entry count, the link and a branch's right-most child, 4 each.
// With 1024-byte blocks and 16-byte items that leaves 1012 / 16 = 63 keys.
std::uint16_t MaxKeys(std::uint32_t block_bytes, std::uint16_t item_length) {
  return static_cast<std::uint16_t>((block_bytes - 12) / item_length);
}

bool ParseMdxHeader(std::string_view head, std::uint64_t file_bytes, MdxFileHeader* header,
                    std::vector<MdxTagHeader>* tags, std::string* error) {
  if (head.size() < kMdxHeaderBytes || file_bytes < kMdxHeaderBytes) {
    *error = "the index file is shorter than its header";
    return false;
  }
  header->version = static_cast<std::uint8_t>(head[0]);
  header->table_name = CText(head, 4, 16);
  header->block_pages = Get16(head, 20);
  header->block_bytes = Get16(head, 22);
  header->language_driver = static_cast<std::uint8_t>(head[31]);
  header->pages_in_file = Get32(head, 32);
  header->first_free = Get32(head, 36);
  header->tag_count = Get16(head, 28);
  header->entry_bytes = static_cast<unsigned char>(head[26]);
  if (header->block_pages < 1 || header->block_pages > 64 ||
      header->block_bytes != header->block_pages * kMdxPageBytes) {
    *error = "the index file header gives an impossible block size";
    return false;
  }
  if (header->entry_bytes < kMdxTagEntryBytes || header->entry_bytes > 64) {
    *error = "the index file header gives an impossible tag entry length";
    return false;
  }
  // Keeps the table inside the 2048 bytes in hand: 47 entries of 32 bytes end exactly there (544 +
  // 1504), while 64-byte entries allow only 23.
  if (header->tag_count > kMdxMaxTags ||
      kMdxTagTableOffset + header->tag_count * header->entry_bytes > kMdxHeaderBytes) {
    *error = "the index file header gives too many tags";
    return false;
  }
  tags->clear();
  for (std::uint32_t i = 0; i < header->tag_count; ++i) {
    std::size_t at = kMdxTagTableOffset + i * header->entry_bytes;
    MdxTagHeader tag;
    tag.header_page = Get32(head, at);
    tag.name = platform::AsciiUpper(CText(head, at + 4, 11));
    if (tag.name.empty()) {
      *error = "tag " + std::to_string(i + 1) + " of the index file has no name";
      return false;
    }
    if (!PageInFile(tag.header_page, header->block_bytes, file_bytes)) {
      *error = "the header of tag " + tag.name + " lies outside the index file";
      return false;
    }
    tags->push_back(tag);
  }
  return true;
}

// Needs a `header` that passed ParseMdxHeader. Fields are stored before they are checked, so after
// a false return `tag` may be half filled and must not be used.
bool ParseTagHeader(std::string_view block, const MdxFileHeader& header, std::uint64_t file_bytes,
                    MdxTagHeader* tag, std::string* error) {
  const std::string where = "tag " + tag->name + " of the index file: ";
  if (block.size() < header.block_bytes || block.size() < kMdxPageBytes) {
    *error = where + "its header block is cut short";
    return false;
  }
  tag->root = Get32(block, kRoot);
  tag->pages_used = Get32(block, kPagesUsed);
  std::uint8_t flags = static_cast<std::uint8_t>(block[kFlags]);
  char type = block[kType];
  tag->key_length = Get16(block, kKeyLength);
  tag->max_keys = Get16(block, kMaxKeys);
  tag->item_length = Get16(block, kItemLength);
  tag->change_counter = static_cast<std::uint8_t>(block[kChangeCounter]);
  tag->unique = block[kUnique] != 0 || (flags & kFlagUnique) != 0;
  tag->descending = (flags & kFlagDescending) != 0;
  tag->expression = CText(block, kExpression, kMdxMaxExpression);
  bool has_filter = block[kHasFilter] != 0;
  tag->filter = has_filter && block.size() > kFilter ? CText(block, kFilter, kMdxMaxExpression) : "";
  tag->has_keys = block[kHasKeys] != 0;
  tag->first_leaf = Get32(block, kFirstLeaf);
  tag->last_leaf = Get32(block, kLastLeaf);
  // Each type limits the key length that later code may rely on; 'N' and 'F' both load as kNumber
  // and are not told apart afterwards.
  switch (type) {
    case 'C':
      tag->type = KeyType::kChar;
      if (tag->key_length < 1 || tag->key_length > kMdxMaxCharKey) {
        *error = where + "impossible key length " + std::to_string(tag->key_length);
        return false;
      }
      break;
    case 'N':
    case 'F':
      tag->type = KeyType::kNumber;
      if (tag->key_length != kNumberKeyLength) {
        *error = where + "a numeric key must have 12 bytes";
        return false;
      }
      break;
    case 'D':
      tag->type = KeyType::kDate;
      if (tag->key_length != kDateKeyLength) {
        *error = where + "a date key must have 8 bytes";
        return false;
      }
      break;
    default:
      *error = where + "unknown key type";
      return false;
  }
  // An item must hold its pointer and key, and a full leaf must fit after the 8 bytes of count and
  // link. Room for a right-most child is not asked for here; MdxTree::Capacity sees to that for
  // branches.
  if (tag->item_length < tag->key_length + 4 || tag->max_keys < 2 ||
      8u + static_cast<std::uint32_t>(tag->max_keys) * tag->item_length > header.block_bytes) {
    *error = where + "key sizes do not fit its blocks";
    return false;
  }
  if (tag->expression.empty()) {
    *error = where + "no key expression";
    return false;
  }
  if (!PageInFile(tag->root, header.block_bytes, file_bytes)) {
    *error = where + "its root lies outside the file";
    return false;
  }
  return true;
}

// Takes the tag count from `tags` and the entry length from kMdxTagEntryBytes, not from the
// matching fields of `header`. More than 47 tags would write past the end of the 2048 bytes.
std::string BuildMdxHeader(const MdxFileHeader& header, const std::vector<MdxTagHeader>& tags,
                           const platform::CalendarDate& date) {
  std::string head(kMdxHeaderBytes, '\0');
  auto today = MdxDate(date);
  head[0] = static_cast<char>(header.version);
  for (int i = 0; i < 3; ++i) {
    head[1 + static_cast<std::size_t>(i)] = static_cast<char>(today[static_cast<std::size_t>(i)]);
    head[44 + static_cast<std::size_t>(i)] = static_cast<char>(today[static_cast<std::size_t>(i)]);
  }
  PutText(&head, 4, header.table_name, 16);
  Put16(&head, 20, static_cast<std::uint16_t>(header.block_pages));
  Put16(&head, 22, static_cast<std::uint16_t>(header.block_bytes));
  head[24] = 1;
  head[25] = 48;
  head[26] = static_cast<char>(kMdxTagEntryBytes);
  Put16(&head, 28, static_cast<std::uint16_t>(tags.size()));
  head[31] = static_cast<char>(header.language_driver);
  Put32(&head, 32, header.pages_in_file);
  Put32(&head, 36, header.first_free);
  head[529] = 1;
  // The threads make a binary search tree over the names, in entry order.
  std::vector<int> left(tags.size(), 0), right(tags.size(), 0), parent(tags.size(), 0);
  // Links are entry numbers from 1, with 0 for none; the first tag is the root. For the names B,
  // A, C the second goes left of the first and the third right: left[0] = 2, right[0] = 3, and
  // both have parent 1. Equal names go right.
  for (std::size_t i = 1; i < tags.size(); ++i) {
    std::size_t node = 0;
    while (true) {
      std::vector<int>& side = tags[i].name < tags[node].name ? left : right;
      if (side[node] == 0) {
        side[node] = static_cast<int>(i + 1);
        parent[i] = static_cast<int>(node + 1);
        break;
      }
      node = static_cast<std::size_t>(side[node] - 1);
    }
  }
  for (std::size_t i = 0; i < tags.size(); ++i) {
    std::size_t at = kMdxTagTableOffset + i * kMdxTagEntryBytes;
    Put32(&head, at, tags[i].header_page);
    PutText(&head, at + 4, tags[i].name, 11);
    head[at + 15] = 0x10;
    head[at + 16] = static_cast<char>(left[i]);
    head[at + 17] = static_cast<char>(right[i]);
    head[at + 18] = static_cast<char>(parent[i]);
    head[at + 19] = 0x02;
    head[at + 20] = static_cast<char>(tags[i].type);
  }
  return head;
}

// A `previous` of exactly block_bytes is patched; any other size means a new tag. Expression,
// filter, creation date and single-field mark are written for a new tag only, so a changed
// definition does not reach the block through an old `previous`.
std::string BuildTagHeader(const MdxTagHeader& tag, std::uint32_t block_bytes,
                           std::uint8_t language_driver, std::string_view previous,
                           const platform::CalendarDate& date) {
  std::string b(block_bytes, '\0');
  if (previous.size() == block_bytes) b = std::string(previous);
  Put32(&b, kRoot, tag.root);
  Put32(&b, kPagesUsed, tag.pages_used);
  b[kFlags] = static_cast<char>(kFlagAlways | (tag.descending ? kFlagDescending : 0) |
                                (tag.unique ? kFlagUnique : 0));
  b[kType] = static_cast<char>(tag.type);
  b[kType + 1] = 0;
  b[kDriver] = static_cast<char>(language_driver);
  Put16(&b, kKeyLength, tag.key_length);
  Put16(&b, kMaxKeys, tag.max_keys);
  Put16(&b, kSecondaryType, tag.type == KeyType::kDate ? 1 : 0);
  Put16(&b, kItemLength, tag.item_length);
  b[kChangeCounter] = static_cast<char>(tag.change_counter);
  b[kUnique] = tag.unique ? 1 : 0;
  if (previous.size() != block_bytes) {
    PutText(&b, kExpression, tag.expression, kMdxMaxExpression);
    b[kHasFilter] = tag.filter.empty() ? 0 : 1;
    if (!tag.filter.empty() && block_bytes >= kFilter + kMdxMaxExpression) {
      PutText(&b, kFilter, tag.filter, kMdxMaxExpression);
    }
    auto today = MdxDate(date);
    for (int i = 0; i < 3; ++i) b[kCreated + static_cast<std::size_t>(i)] = static_cast<char>(today[static_cast<std::size_t>(i)]);
    // A test on the text alone: LASTNAME counts as a single field, UPPER(LASTNAME) or A+B does
    // not.
    bool single_field = tag.expression.find_first_of("+-()*/ ") == std::string::npos;
    b[kSingleField] = single_field ? 1 : 0;
  }
  b[kHasKeys] = tag.has_keys ? 1 : 0;
  Put32(&b, kFirstLeaf, tag.first_leaf);
  Put32(&b, kLastLeaf, tag.last_leaf);
  return b;
}

}  // namespace tabmend::xbase
