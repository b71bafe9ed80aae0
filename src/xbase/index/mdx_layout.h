// Byte layout of a dBASE IV .mdx file: the file header with its tag table
// (pages 0-3) and one tag header block per tag. B-tree nodes are read and
// written by mdx_node.h. Every pointer in the file is a 512-byte page number.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bytes.h"
#include "platform/os.h"
#include "xbase/index/key_encoding.h"

namespace tabmend::xbase {

inline constexpr std::uint32_t kMdxPageBytes = 512;
inline constexpr std::uint32_t kMdxHeaderBytes = 2048;  // pages 0-3
inline constexpr std::uint32_t kMdxTagTableOffset = 544;
inline constexpr std::uint32_t kMdxTagEntryBytes = 32;
inline constexpr int kMdxMaxTags = 47;
inline constexpr int kMdxMaxExpression = 220;
inline constexpr int kMdxMaxCharKey = 100;
inline constexpr std::uint32_t kMdxDefaultBlockPages = 2;

// Little-endian fields; the caller has checked the bounds.
using platform::Get16;
using platform::Get32;
using platform::Put16;
using platform::Put32;

// YY MM DD as dBASE writes it (year - 1900).
std::array<std::uint8_t, 3> MdxDate(const platform::CalendarDate& date);

struct MdxFileHeader {
  std::uint8_t version = 2;
  std::string table_name;  // at most 16 characters
  std::uint32_t block_pages = kMdxDefaultBlockPages;
  std::uint32_t block_bytes = kMdxDefaultBlockPages * kMdxPageBytes;
  std::uint8_t language_driver = 0;
  std::uint32_t pages_in_file = 0;
  std::uint32_t first_free = 0;
  std::uint16_t tag_count = 0;
  std::uint32_t entry_bytes = kMdxTagEntryBytes;
};

struct MdxTagHeader {
  std::string name;              // from the tag table, upper case
  std::uint32_t header_page = 0;  // from the tag table
  std::uint32_t root = 0;
  std::uint32_t pages_used = 0;
  KeyType type = KeyType::kChar;
  std::uint16_t key_length = 0;
  std::uint16_t max_keys = 0;
  std::uint16_t item_length = 0;
  std::uint8_t change_counter = 0;
  bool unique = false;
  bool descending = false;
  std::string expression;
  std::string filter;  // empty: no FOR condition
  bool has_keys = false;
  std::uint32_t first_leaf = 0;
  std::uint32_t last_leaf = 0;
};

// Item length and keys per block for a key of `key_length` bytes.
std::uint16_t ItemLength(int key_length);
std::uint16_t MaxKeys(std::uint32_t block_bytes, std::uint16_t item_length);

// Reads the file header and tag table from the first 2048 bytes and checks
// everything that can be checked against `file_bytes` (the file's size).
bool ParseMdxHeader(std::string_view head, std::uint64_t file_bytes, MdxFileHeader* header,
                    std::vector<MdxTagHeader>* tags, std::string* error);
// Reads one tag header block into `tag` (name and page already set).
bool ParseTagHeader(std::string_view block, const MdxFileHeader& header, std::uint64_t file_bytes,
                    MdxTagHeader* tag, std::string* error);

// Pages 0-3 for `tags` in this order, created and last changed `today`.
std::string BuildMdxHeader(const MdxFileHeader& header, const std::vector<MdxTagHeader>& tags,
                           const platform::CalendarDate& today);
// A tag header block; keeps the bytes of `previous` that this engine does
// not interpret (pass an empty text for a new tag, created `today`).
std::string BuildTagHeader(const MdxTagHeader& tag, std::uint32_t block_bytes,
                           std::uint8_t language_driver, std::string_view previous,
                           const platform::CalendarDate& today);

}  // namespace tabmend::xbase
