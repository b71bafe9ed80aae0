// The .dbt memo file of a table, in either layout:
//  - dBASE III: 512-byte blocks; a memo is its bytes followed by 1A 1A.
//  - dBASE IV: block size in the header; a memo starts with FF FF 08 00 and
//    its length (+8), and holds any bytes.
// A memo is addressed by the number of its first block; 0 means no memo.
//
// Writing follows one rule that keeps other records' memos safe: a new text
// goes into the blocks of the memo it replaces only when it fits in them;
// otherwise it is appended at the end of the file (found from the file's
// size, never from the header's next-free value) and the old blocks are left
// unused. Freed runs of a dBASE IV free list are not reused.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/os.h"
#include "xbase/io/cached_file.h"
#include "xbase/table/dbf_header.h"

namespace tabmend::xbase {

class MemoFile {
 public:
  // No memo is read or written beyond this length, whatever a damaged or
  // hostile file claims.
  static constexpr std::uint64_t kMaxMemoLength = 64ULL << 20;

  // Opens an existing memo file. Null with `*reason` when it cannot be used.
  // `write_back` and `cached` as for CachedFile.
  static std::unique_ptr<MemoFile> Open(std::unique_ptr<platform::File> file, MemoLayout layout,
                                        bool write_back, bool cached, std::string* reason);
  // The first block of a new, empty dBASE IV memo file for table `name`.
  static std::string NewDbase4Header(const std::string& name, std::uint32_t block_size = 512);

  MemoLayout layout() const { return layout_; }
  std::uint32_t block_size() const { return block_size_; }

  // The text of the memo at `block`. False with `*reason` when the memo is
  // damaged (not in use, past the end of the file).
  bool Read(std::uint32_t block, std::string* text, std::string* reason);
  // Stores `text` in place of the memo at `old_block` (0: none) and answers
  // its block in `*block` (0 for the empty text, which takes no blocks).
  bool Write(std::uint32_t old_block, const std::string& text, std::uint32_t* block,
             std::string* reason);

  bool Flush(bool durable = false) { return file_.Flush(durable); }
  CachedFile& file() { return file_; }

 private:
  MemoFile(std::unique_ptr<platform::File> file, MemoLayout layout, bool write_back, bool cached)
      : file_(std::move(file), write_back, cached), layout_(layout) {}

  // Blocks the memo at `block` occupies; 0 when it cannot be told.
  std::uint64_t BlocksOf(std::uint32_t block);
  bool AppendBlocks(const std::string& bytes, std::uint32_t* block, std::string* reason);
  bool SetNextFree(std::uint64_t old_end, std::uint64_t new_end);
  // The blocks `text` takes, into encoded_.
  void Encode(const std::string& text);

  CachedFile file_;
  MemoLayout layout_;
  std::uint32_t block_size_ = 512;
  // Kept between writes, so that a run of memos costs no allocation each.
  std::string encoded_;
};

}  // namespace tabmend::xbase
