/*
 * Builds the file image in a zeroed buffer of two 0x200-byte blocks, headers first and the
 * resource section second. Fields are written at fixed offsets, and whatever is not written stays
 * zero. The release number enters only near the end, in the version block.
 */
#include "tools/version_exe.h"

#include <cstdint>

#include "platform/bytes.h"

namespace tabmend::tools {

namespace {

class Bytes {
 public:
  explicit Bytes(std::size_t size) : b_(size, '\0') {}
  void U16(std::size_t at, std::uint32_t v) { platform::Put16(&b_, at, static_cast<std::uint16_t>(v)); }
  void U32(std::size_t at, std::uint32_t v) { platform::Put32(&b_, at, v); }
  // Writes no terminator; the zero fill supplies it, and also the two zero bytes that complete the
  // "PE" signature. The text must fit, as the buffer does not grow.
  void Text(std::size_t at, const char* text) {
    for (std::size_t i = 0; text[i] != '\0'; ++i) b_[at + i] = text[i];
  }
  std::string& str() { return b_; }

 private:
  std::string b_;
};

constexpr std::uint32_t kFileAlign = 0x200;
constexpr std::uint32_t kSectionAlign = 0x1000;
constexpr std::uint32_t kRsrcRva = 0x1000;
constexpr std::size_t kPe = 0x80;

}  // namespace

std::string VersionOnlyExe(const engine::ReleaseNumber& r) {
  Bytes b(2 * kFileAlign);
  b.Text(0, "MZ");
  b.U32(0x3C, kPe);
  b.Text(kPe, "PE");
  b.U16(kPe + 4, 0x14C);    // i386
  b.U16(kPe + 6, 1);        // one section
  b.U16(kPe + 20, 224);     // optional header
  b.U16(kPe + 22, 0x0102);  // executable, 32-bit
  const std::size_t opt = kPe + 24;
  b.U16(opt, 0x10B);
  b.U32(opt + 8, kFileAlign);          // initialised data
  b.U32(opt + 28, 0x400000);           // image base
  b.U32(opt + 32, kSectionAlign);
  b.U32(opt + 36, kFileAlign);
  b.U16(opt + 40, 4);                  // OS version 4.0
  b.U16(opt + 48, 4);                  // subsystem version 4.0
  b.U32(opt + 56, 2 * kSectionAlign);  // size of image
  b.U32(opt + 60, kFileAlign);         // size of headers
  b.U16(opt + 68, 2);                  // GUI
  b.U32(opt + 72, 0x100000);
  b.U32(opt + 76, 0x1000);
  b.U32(opt + 80, 0x100000);
  b.U32(opt + 84, 0x1000);
  // Sixteen directory slots of 8 bytes after the first 96 bytes make up the 224 declared above.
  b.U32(opt + 92, 16);
  b.U32(opt + 96 + 16, kRsrcRva);  // resource directory
  b.U32(opt + 96 + 20, kFileAlign);

  const std::size_t sec = opt + 224;
  b.Text(sec, ".rsrc");
  b.U32(sec + 8, kFileAlign);
  b.U32(sec + 12, kRsrcRva);
  b.U32(sec + 16, kFileAlign);
  b.U32(sec + 20, kFileAlign);
  b.U32(sec + 36, 0x40000040);  // initialised data, readable

  // Type 16 -> name 1 -> language 0x409 -> data entry -> version block.
  const std::size_t rs = kFileAlign;
  // Writes a directory with a single numbered entry: 16 bytes of header and 8 of entry, hence the
  // steps of 0x18. The high bit in a target marks another directory; without it the target is a
  // data entry.
  auto dir = [&](std::size_t at, std::uint32_t id, std::uint32_t target) {
    b.U16(rs + at + 14, 1);
    b.U32(rs + at + 16, id);
    b.U32(rs + at + 20, target);
  };
  dir(0x00, 16, 0x80000000u | 0x18);
  dir(0x18, 1, 0x80000000u | 0x30);
  dir(0x30, 0x409, 0x48);
  constexpr std::uint32_t kBlock = 0x58;
  constexpr std::uint32_t kBlockSize = 92;
  // The data entry takes an address in the loaded image, not an offset within the section as the
  // directories do: 0x1000 + 0x58 = 0x1058, which is 0x258 in the file.
  b.U32(rs + 0x48, kRsrcRva + kBlock);
  b.U32(rs + 0x4C, kBlockSize);
  const std::size_t v = rs + kBlock;
  b.U16(v, kBlockSize);
  b.U16(v + 2, 52);  // the fixed file information
  const char* key = "VS_VERSION_INFO";
  // Fifteen two-byte characters and a terminator from offset 6 end at 38; padding to a multiple of
  // four puts the fixed information at 40, and its 52 bytes bring the block to 92.
  for (std::size_t i = 0; key[i] != '\0'; ++i) b.U16(v + 6 + 2 * i, static_cast<unsigned char>(key[i]));
  // Each half packs two parts: major 3, minor 2 gives 0x00030002.
  const std::uint32_t ms = (std::uint32_t{r.major} << 16) | r.minor;
  const std::uint32_t ls = (std::uint32_t{r.release} << 16) | r.build;
  b.U32(v + 40, 0xFEEF04BDu);
  b.U32(v + 44, 0x00010000u);
  b.U32(v + 48, ms);  // file version
  b.U32(v + 52, ls);
  b.U32(v + 56, ms);  // product version
  b.U32(v + 60, ls);
  b.U32(v + 64, 0x3F);
  b.U32(v + 72, 0x40004);  // NT, Win32
  b.U32(v + 76, 1);        // application
  return b.str();
}

}  // namespace tabmend::tools
