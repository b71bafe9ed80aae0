/*
 * Stores and fetches memo texts as runs of whole blocks in a file reached through a CachedFile.
 * Open settles the block size, which all later offsets depend on. Write lays the text out in
 * encoded_, asks BlocksOf how much room the old memo has, then overwrites that run or lets
 * AppendBlocks add a new one and move the next-free value through SetNextFree. Failures come back
 * as false with a reason, which the table turns into an engine error.
 */
#include "xbase/table/memo_file.h"

#include <algorithm>
#include <cstring>

#include "platform/bytes.h"
#include "xbase/values/number_text.h"

namespace tabmend::xbase {

namespace {

constexpr char kInUse[4] = {'\xFF', '\xFF', '\x08', '\x00'};
constexpr std::size_t kScanChunk = 4096;
constexpr std::size_t kKeptEncodedBytes = 64u << 10;


}  // namespace

std::unique_ptr<MemoFile> MemoFile::Open(std::unique_ptr<platform::File> file, MemoLayout layout,
                                         bool write_back, bool cached, std::string* reason) {
  // The constructor is private, so std::make_unique could not call it.
  std::unique_ptr<MemoFile> memo(new MemoFile(std::move(file), layout, write_back, cached));
  if (!memo->file_.ok()) {
    *reason = "cannot read the memo file's size";
    return nullptr;
  }
  char header[24] = {};
  std::size_t got = 0;
  if (!memo->file_.Read(0, header, sizeof header, &got)) {
    *reason = "cannot read the memo file header";
    return nullptr;
  }
  if (got < sizeof header) {
    *reason = "memo file is shorter than its header";
    return nullptr;
  }
  // A dBASE III file keeps the member's default of 512; only the dBASE IV header is asked for a
  // size, where 0 also means 512.
  if (layout == MemoLayout::kDbase4) {
    std::uint32_t bs = platform::Get16(header + 20);
    if (bs == 0) bs = 512;
    if (bs < 32) {
      *reason = "memo block size " + IntegerText(bs) + " is too small";
      return nullptr;
    }
    memo->block_size_ = bs;
  }
  return memo;
}

// The next-free value starts at 1, the block right after this one. The name is cut to 8 bytes and
// a shorter one stays padded with zeros. `block_size` must be at least 22, since the fields are
// written straight into the string, and must fit 16 bits.
std::string MemoFile::NewDbase4Header(const std::string& name, std::uint32_t block_size) {
  std::string h(block_size, '\0');
  platform::Put32(h.data(), 1);
  std::memcpy(h.data() + 8, name.data(), std::min<std::size_t>(name.size(), 8));
  platform::Put16(h.data() + 20, static_cast<std::uint16_t>(block_size));
  return h;
}

bool MemoFile::Read(std::uint32_t block, std::string* text, std::string* reason) {
  text->clear();
  if (block == 0) return true;
  // Widened before multiplying: block 8388608 of 512 bytes starts at 4294967296, which 32 bits
  // cannot hold.
  const std::uint64_t start = static_cast<std::uint64_t>(block) * block_size_;
  const std::uint64_t size = file_.size();
  if (start >= size) {
    *reason = "memo block " + IntegerText(block) + " lies past the end of the memo file";
    return false;
  }
  if (layout_ == MemoLayout::kDbase4) {
    char head[8];
    if (!file_.ReadExact(start, head, sizeof head)) {
      *reason = "memo block " + IntegerText(block) + " is cut short";
      return false;
    }
    if (std::memcmp(head, kInUse, sizeof kInUse) != 0) {
      *reason = "memo block " + IntegerText(block) + " does not start a memo";
      return false;
    }
    std::uint32_t length = platform::Get32(head + 4);
    // The stored length counts the 8 head bytes, so 13 means 5 bytes of text, and anything under 8
    // means none. The limit from the file's size cannot drop below zero, because the head was just
    // read in full.
    std::uint64_t data = length >= 8 ? length - 8 : 0;
    // Some writers leave the 8 header bytes out of the length; never read
    // past the file either way.
    data = std::min<std::uint64_t>(data, size - start - 8);
    // Tested before the resize, so that a damaged length cannot ask for a huge buffer.
    if (data > kMaxMemoLength) {
      *reason = "memo at block " + IntegerText(block) + " claims " + IntegerText(static_cast<long long>(data)) +
                " bytes, more than a memo may hold";
      return false;
    }
    text->resize(static_cast<std::size_t>(data));
    if (!file_.ReadExact(start + 8, text->data(), text->size())) {
      *reason = "reading memo block " + IntegerText(block) + " failed";
      return false;
    }
    return true;
  }
  // dBASE III: up to 1A 1A, or a 1A that ends the file. (Stopping at 1A 00
  // as well would cut binary memos that other readers keep whole.)
  char chunk[kScanChunk];
  std::uint64_t pos = start;
  while (pos < size) {
    std::size_t got = 0;
    if (!file_.Read(pos, chunk, sizeof chunk, &got) || got == 0) {
      *reason = "reading memo block " + IntegerText(block) + " failed";
      return false;
    }
    for (std::size_t i = 0; i < got; ++i) {
      if (chunk[i] != kEndOfFile) continue;
      char next = 0;
      bool at_end = pos + i + 1 >= size;
      if (!at_end) {
        // The two end bytes may straddle a chunk border: when the first is the last byte of this
        // chunk, its neighbour is fetched from the file by itself.
        if (i + 1 < got) {
          next = chunk[i + 1];
        } else if (!file_.ReadExact(pos + i + 1, &next, 1)) {
          *reason = "reading memo block " + IntegerText(block) + " failed";
          return false;
        }
      }
      if (at_end || next == kEndOfFile) {
        // Earlier chunks are already in `text`, so only the part before the mark is added. A lone
        // 1A elsewhere is kept as content.
        text->append(chunk, i);
        if (!text->empty() && text->back() == '\0') text->pop_back();
        return true;
      }
    }
    text->append(chunk, got);
    pos += got;
    if (text->size() > kMaxMemoLength) {
      text->clear();
      *reason = "memo at block " + IntegerText(block) + " has no end within " + IntegerText(kMaxMemoLength) + " bytes";
      return false;
    }
  }
  // The file ended without a mark, so everything up to its end is the memo.
  if (!text->empty() && text->back() == '\0') text->pop_back();
  return true;
}

// Answers 0 for block 0 or a memo it cannot make out, which leads Write to append instead of
// overwriting.
std::uint64_t MemoFile::BlocksOf(std::uint32_t block) {
  if (block == 0) return 0;
  std::string text, reason;
  if (layout_ == MemoLayout::kDbase4) {
    const std::uint64_t start = static_cast<std::uint64_t>(block) * block_size_;
    char head[8];
    if (start >= file_.size() || !file_.ReadExact(start, head, sizeof head)) return 0;
    if (std::memcmp(head, kInUse, sizeof kInUse) != 0) return 0;
    // The smaller reading of the length field, so that a writer that left
    // out the 8 header bytes cannot make us claim a neighbour's block.
    std::uint64_t length = platform::Get32(head + 4);
    std::uint64_t end = std::min<std::uint64_t>(start + length, file_.size());
    // Rounds up: a length of 520 in 512-byte blocks gives (520 + 511) / 512 = 2.
    return (end - start + block_size_ - 1) / block_size_;
  }
  if (!Read(block, &text, &reason)) return 0;
  // The 2 stands for the end mark, so 511 bytes of text need two blocks of 512.
  return (text.size() + 2 + block_size_ - 1) / block_size_;
}

void MemoFile::Encode(const std::string& text) {
  std::string& bytes = encoded_;
  if (layout_ == MemoLayout::kDbase4) {
    bytes.assign(kInUse, sizeof kInUse);
    bytes.resize(8);
    platform::Put32(bytes.data() + 4, static_cast<std::uint32_t>(text.size() + 8));
    bytes += text;
  } else {
    bytes = text;
    bytes.push_back(kEndOfFile);
    bytes.push_back(kEndOfFile);
  }
  // Whole blocks, as AppendBlocks and Write divide this size by the block size: a dBASE IV text of
  // 505 bytes makes 513 with its head and is padded to 1024.
  std::size_t padded = (bytes.size() + block_size_ - 1) / block_size_ * block_size_;
  bytes.resize(padded, '\0');
}

bool MemoFile::SetNextFree(std::uint64_t old_end, std::uint64_t new_end) {
  char head[4];
  if (!file_.ReadExact(0, head, sizeof head)) return false;
  std::uint64_t next = platform::Get32(head);
  // No free list to follow here, so the header itself can name the new end.
  if (layout_ == MemoLayout::kDbase3 || next >= old_end || next == 0) {
    platform::Put32(head, static_cast<std::uint32_t>(new_end));
    return file_.Write(0, head, sizeof head);
  }
  // A free list: move the link of its last run to the new end. Runs are in
  // block order and the last one links to the old end; anything else (a
  // link that does not go forward, a "free" block that starts a memo) is a
  // damaged list, which is left as it is rather than written into.
  std::uint64_t run = next;
  // With an old end of 20, a new end of 23 and runs at 5 and 12, block 5 links to 12 and block 12
  // to 20; the link in block 12 becomes 23 and the header stays. Links must go forward and not
  // pass the old end, so the walk finishes even on a damaged list.
  for (;;) {
    char link[4];
    if (!file_.ReadExact(run * block_size_, link, sizeof link)) return true;
    if (std::memcmp(link, kInUse, sizeof kInUse) == 0) return true;
    const std::uint64_t after = platform::Get32(link);
    if (after == old_end) {
      platform::Put32(link, static_cast<std::uint32_t>(new_end));
      return file_.Write(run * block_size_, link, sizeof link);
    }
    if (after <= run || after > old_end) return true;
    run = after;
  }
}

bool MemoFile::AppendBlocks(const std::string& bytes, std::uint32_t* block, std::string* reason) {
  // Rounded up, so a partly filled last block is left alone. An end of 0 is refused below, because
  // block 0 means no memo.
  const std::uint64_t end = (file_.size() + block_size_ - 1) / block_size_;
  const std::uint64_t blocks = bytes.size() / block_size_;
  if (end + blocks > 0xFFFFFFFFULL || end == 0) {
    *reason = "memo file is full";
    return false;
  }
  // The text goes first; when that write fails, the next-free value is not touched.
  if (!file_.Write(end * block_size_, bytes.data(), bytes.size()) || !SetNextFree(end, end + blocks)) {
    *reason = "writing the memo file failed";
    return false;
  }
  *block = static_cast<std::uint32_t>(end);
  return true;
}

bool MemoFile::Write(std::uint32_t old_block, const std::string& text, std::uint32_t* block,
                     std::string* reason) {
  *block = 0;
  if (text.empty()) return true;
  if (text.size() > kMaxMemoLength) {
    *reason = "memo text is too long";
    return false;
  }
  Encode(text);
  const std::string& bytes = encoded_;
  const std::uint64_t need = bytes.size() / block_size_;
  const std::uint64_t have = BlocksOf(old_block);
  bool ok = true;
  // Reusing the run keeps the block number, so the record's memo field needs no change.
  if (have != 0 && need <= have) {
    ok = file_.Write(static_cast<std::uint64_t>(old_block) * block_size_, bytes.data(), bytes.size());
    if (ok) {
      *block = old_block;
    } else {
      *reason = "writing the memo file failed";
    }
  } else {
    ok = AppendBlocks(bytes, block, reason);
  }
  // The buffer of a long memo is not kept: a 32-bit process has little room.
  if (encoded_.capacity() > kKeptEncodedBytes) std::string().swap(encoded_);
  return ok;
}

}  // namespace tabmend::xbase
