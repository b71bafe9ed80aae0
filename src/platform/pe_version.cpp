#include "platform/pe_version.h"

#include <array>
#include <cstring>
#include <vector>

#include "platform/bytes.h"

namespace tabmend::platform {

namespace {

constexpr std::uint32_t kResourceTypeVersion = 16;
constexpr std::uint32_t kVersionInfoName = 1;
constexpr std::size_t kFixedInfoSize = 52;
// A version block measures its length in 16 bits.
constexpr std::size_t kMaxBlock = 0xFFFF;
// The most sections the Windows loader of the application's era accepts;
// it also bounds the work of every address look-up.
constexpr std::uint16_t kMaxSections = 96;


struct Section {
  std::uint32_t virtual_address;
  std::uint32_t virtual_size;
  std::uint32_t raw_size;
  std::uint32_t raw_offset;
};

class PeImage {
 public:
  explicit PeImage(const ReadExact& read) : read_(read) {}

  bool Load() {
    unsigned char dos[64];
    if (!read_(0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z') return false;
    const std::uint64_t pe = Get32(dos + 0x3C);
    unsigned char coff[24];
    if (!read_(pe, coff, sizeof coff) || std::memcmp(coff, "PE\0\0", 4) != 0) return false;
    const std::uint16_t section_count = Get16(coff + 6);
    const std::uint16_t optional_size = Get16(coff + 20);

    // The optional header's first 2 bytes tell PE32 from PE32+, which places
    // the data directories differently.
    std::array<unsigned char, 240> opt{};
    const std::size_t opt_read = optional_size < opt.size() ? optional_size : opt.size();
    if (opt_read < 2 || !read_(pe + 24, opt.data(), opt_read)) return false;
    std::size_t count_at = 0;
    switch (Get16(opt.data())) {
      case 0x10B: count_at = 92; break;
      case 0x20B: count_at = 108; break;
      default: return false;
    }
    const std::size_t dirs_at = count_at + 4;
    const std::size_t resource_at = dirs_at + 2 * 8;  // directory 2: resources
    if (opt_read < resource_at + 8 || Get32(opt.data() + count_at) < 3) return false;
    resource_rva_ = Get32(opt.data() + resource_at);
    if (resource_rva_ == 0 || Get32(opt.data() + resource_at + 4) == 0) return false;

    if (section_count > kMaxSections) return false;
    const std::uint64_t table = pe + 24 + optional_size;
    for (std::uint16_t i = 0; i < section_count; ++i) {
      unsigned char raw[40];
      if (!read_(table + 40ull * i, raw, sizeof raw)) return false;
      sections_.push_back({Get32(raw + 12), Get32(raw + 8), Get32(raw + 16), Get32(raw + 20)});
    }
    return true;
  }

  // Reads `n` bytes at a relative virtual address; they must lie in the raw
  // data of one section.
  bool ReadRva(std::uint64_t rva, void* buffer, std::size_t n) const {
    for (const Section& s : sections_) {
      const std::uint64_t span = s.virtual_size > s.raw_size ? s.virtual_size : s.raw_size;
      if (rva < s.virtual_address || rva - s.virtual_address >= span) continue;
      const std::uint64_t into = rva - s.virtual_address;
      if (into + n > s.raw_size) return false;
      return read_(static_cast<std::uint64_t>(s.raw_offset) + into, buffer, n);
    }
    return false;
  }

  std::uint32_t resource_rva() const { return resource_rva_; }

 private:
  const ReadExact& read_;
  std::uint32_t resource_rva_ = 0;
  std::vector<Section> sections_;
};

// One level of the resource tree: the entry with numeric name `id`, or the
// first entry when `id` is absent. Gives the entry's offset word.
bool FindEntry(const PeImage& image, std::uint32_t directory, const std::uint32_t* id,
               std::uint32_t* offset_word) {
  unsigned char head[16];
  if (!image.ReadRva(image.resource_rva() + std::uint64_t{directory}, head, sizeof head)) {
    return false;
  }
  const std::uint32_t named = Get16(head + 12);
  const std::uint32_t total = named + Get16(head + 14);
  const std::uint64_t entries = image.resource_rva() + std::uint64_t{directory} + 16;
  // Named entries come first; numeric names follow them.
  for (std::uint32_t i = id != nullptr ? named : 0; i < total; ++i) {
    unsigned char entry[8];
    if (!image.ReadRva(entries + 8ull * i, entry, sizeof entry)) return false;
    const std::uint32_t name = Get32(entry);
    if (id != nullptr && ((name & 0x80000000u) != 0 || name != *id)) continue;
    *offset_word = Get32(entry + 4);
    return true;
  }
  return false;
}

// The fixed file information inside one version block (wLength, wValueLength,
// wType, the key in UTF-16 with its terminator, padding to 4 bytes, value).
bool FixedInfoFromBlock(const std::vector<unsigned char>& block, platform::FileVersion* out) {
  if (block.size() < 6) return false;
  std::size_t limit = Get16(block.data());
  if (limit > block.size()) limit = block.size();
  // Blocks with an 8-bit key come from 16-bit executables only.
  if (limit < 6 || block[4] >= ' ') return false;
  std::size_t at = 6;
  for (;;) {
    if (at + 2 > limit) return false;
    const bool end = Get16(block.data() + at) == 0;
    at += 2;
    if (end) break;
  }
  at = (at + 3) & ~std::size_t{3};
  if (Get16(block.data() + 2) < kFixedInfoSize || at + kFixedInfoSize > limit) return false;
  const std::uint32_t ms = Get32(block.data() + at + 8);
  const std::uint32_t ls = Get32(block.data() + at + 12);
  out->part[0] = static_cast<std::uint16_t>(ms >> 16);
  out->part[1] = static_cast<std::uint16_t>(ms & 0xFFFF);
  out->part[2] = static_cast<std::uint16_t>(ls >> 16);
  out->part[3] = static_cast<std::uint16_t>(ls & 0xFFFF);
  return true;
}

}  // namespace

bool ReadPeFileVersion(const ReadExact& read, platform::FileVersion* out) {
  try {
    PeImage image(read);
    if (!image.Load()) return false;

    // Three levels: type, name, language; the first two lead to
    // sub-directories, the last to the data entry.
    std::uint32_t word = 0;
    if (!FindEntry(image, 0, &kResourceTypeVersion, &word) || (word & 0x80000000u) == 0) {
      return false;
    }
    if (!FindEntry(image, word & 0x7FFFFFFFu, &kVersionInfoName, &word) ||
        (word & 0x80000000u) == 0) {
      return false;
    }
    if (!FindEntry(image, word & 0x7FFFFFFFu, nullptr, &word) || (word & 0x80000000u) != 0) {
      return false;
    }
    unsigned char data_entry[16];
    if (!image.ReadRva(image.resource_rva() + std::uint64_t{word}, data_entry,
                       sizeof data_entry)) {
      return false;
    }
    const std::uint32_t data_rva = Get32(data_entry);
    std::size_t size = Get32(data_entry + 4);
    if (size == 0) return false;
    if (size > kMaxBlock) size = kMaxBlock;
    std::vector<unsigned char> block(size);
    if (!image.ReadRva(data_rva, block.data(), block.size())) return false;
    return FixedInfoFromBlock(block, out);
  } catch (...) {
    return false;
  }
}

bool ReadPeFileVersion(std::string_view bytes, platform::FileVersion* out) {
  ReadExact read = [bytes](std::uint64_t offset, void* buffer, std::size_t n) {
    if (offset > bytes.size() || n > bytes.size() - offset) return false;
    if (n != 0) std::memcpy(buffer, bytes.data() + offset, n);
    return true;
  };
  return ReadPeFileVersion(read, out);
}

}  // namespace tabmend::platform
