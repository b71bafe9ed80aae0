/*
 * Checks how a file version is read from the resource tree of a PE image, first from bytes in
 * memory and then from executables on disk. Image builds a small valid file, the damage cases
 * spoil it through the same offsets, and Answer turns the result into a version text or "none".
 * The cases run on both header layouts, and a loop over shortened files tests the bounds. The last
 * test goes through ReadExeRelease and skips itself where the executables were not built.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "engine/exe_release.h"
#include "platform/bytes.h"
#include "platform/pe_version.h"
#include "exe_versions/exe_change.h"
#include "support/temp_dir.h"

namespace tabmend::engine {
namespace {

using platform::ReadPeFileVersion;

std::string VersionText(const platform::FileVersion& v) {
  return std::to_string(v.part[0]) + "." + std::to_string(v.part[1]) + "." +
         std::to_string(v.part[2]) + "." + std::to_string(v.part[3]);
}

std::string Answer(std::string_view bytes) {
  platform::FileVersion v;
  return ReadPeFileVersion(bytes, &v) ? VersionText(v) : "none";
}

// A minimal PE image whose only section holds the resource tree, laid out at
// fixed places so that a case can damage any one field of the way to the
// fixed file information.
struct Image {
  static constexpr std::size_t kPe = 0x40;
  static constexpr std::size_t kRsrc = 0x200;   // file offset of the section
  static constexpr std::uint32_t kRva = 0x1000; // its address
  // Offsets within the section.
  static constexpr std::size_t kTypeDir = 0x00, kNameDir = 0x18, kLangDir = 0x30;
  // The parts follow one another without gaps. A directory takes 16 bytes plus 8 for its one
  // entry, hence 0x00, 0x18 and 0x30; the data entry takes 16, hence 0x58 for the block. The
  // block's 92 bytes are 6 of lengths and type, 32 of key with terminator, 2 of padding and 52 of
  // fixed information.
  static constexpr std::size_t kDataEntry = 0x48, kBlock = 0x58, kBlockSize = 92;

  bool wide = false;  // PE32+
  std::string bytes;

  std::size_t OptionalSize() const { return wide ? 240 : 224; }
  // 64 + 24 + 224 = 312, or 328 for PE32+. The one 40-byte section header ends at 352 or 368,
  // below the section data at 512.
  std::size_t SectionHeader() const { return kPe + 24 + OptionalSize(); }
  std::size_t DataDirs() const { return kPe + 24 + (wide ? 112 : 96); }

  void Put16(std::size_t at, std::uint16_t v) { platform::Put16(&bytes, at, v); }
  void Put32(std::size_t at, std::uint32_t v) { platform::Put32(&bytes, at, v); }

  // The zero fill matters: fields not set below, such as the key's terminator and the block's
  // type, are right because they are zero.
  explicit Image(bool pe32plus = false) : wide(pe32plus), bytes(kRsrc + 0x200, '\0') {
    bytes[0] = 'M';
    bytes[1] = 'Z';
    Put32(0x3C, kPe);
    std::memcpy(&bytes[kPe], "PE\0\0", 4);
    Put16(kPe + 4, wide ? 0x8664 : 0x14C);
    Put16(kPe + 6, 1);
    Put16(kPe + 20, static_cast<std::uint16_t>(OptionalSize()));
    Put16(kPe + 24, wide ? 0x20B : 0x10B);
    Put32(DataDirs() - 4, 16);
    Put32(DataDirs() + 16, kRva);
    Put32(DataDirs() + 20, 0x200);
    std::memcpy(&bytes[SectionHeader()], ".rsrc", 5);
    Put32(SectionHeader() + 8, 0x200);
    Put32(SectionHeader() + 12, kRva);
    Put32(SectionHeader() + 16, 0x200);
    Put32(SectionHeader() + 20, kRsrc);
    // The high bit of a target says that it leads to another directory; the language entry lacks
    // it and leads to the data entry. These targets count from the start of the section, while the
    // data entry holds an image address: 0x1000 + 0x58 = 0x1058.
    Dir(kTypeDir, 16, 0x80000000u | kNameDir);
    Dir(kNameDir, 1, 0x80000000u | kLangDir);
    Dir(kLangDir, 0x409, kDataEntry);
    Put32(kRsrc + kDataEntry, kRva + kBlock);
    Put32(kRsrc + kDataEntry + 4, kBlockSize);
    const std::size_t b = kRsrc + kBlock;
    Put16(b, kBlockSize);
    Put16(b + 2, 52);
    const char* key = "VS_VERSION_INFO";
    // Writes the low byte of each UTF-16 unit. The 15 letters end at b + 36, the zero unit there
    // terminates the key, and the value starts at the next multiple of four, b + 40.
    for (std::size_t i = 0; key[i] != '\0'; ++i) bytes[b + 6 + 2 * i] = key[i];
    Put32(b + 40, 0xFEEF04BDu);
    // Each 32-bit word carries two parts, the first in its high half: 0x00030005 is 3.5. The
    // product version differs in every part, so reading the wrong words would show.
    Put32(b + 48, (3u << 16) | 5u);   // file version 3.5.0.1
    Put32(b + 52, (0u << 16) | 1u);
    Put32(b + 56, (9u << 16) | 9u);   // product version 9.9.9.9
    Put32(b + 60, (9u << 16) | 9u);
  }

  // A directory with one numbered entry.
  void Dir(std::size_t at, std::uint32_t id, std::uint32_t target) {
    Put16(kRsrc + at + 14, 1);
    Put32(kRsrc + at + 16, id);
    Put32(kRsrc + at + 20, target);
  }
};

TEST(PeVersion, BuiltImages) {
  EXPECT_EQ(Answer(Image().bytes), "3.5.0.1");
  EXPECT_EQ(Answer(Image(true).bytes), "3.5.0.1");
}

// Each case damages one field on the way to the version; none may crash,
// read outside the bytes or allocate beyond the block limit.
TEST(PeVersion, DamagedImages) {
  static constexpr std::size_t b = Image::kRsrc + Image::kBlock;
  static constexpr std::size_t rsrc = Image::kRsrc;
  struct Case {
    const char* what;
    std::function<void(Image&)> damage;
    const char* expected;
  };
  // Two cases still expect the version: a block length beyond the data and a zeroed signature are
  // tolerated. The raw size of 0x60 leaves only 8 bytes of the block at 0x58, and the block length
  // of 60 falls short of the 40 + 52 = 92 bytes needed.
  const Case cases[] = {
      {"no MZ", [](Image& i) { i.bytes[0] = 'X'; }, "none"},
      {"PE header beyond the file", [](Image& i) { i.Put32(0x3C, 0xFFFFFFF0u); }, "none"},
      {"no PE signature", [](Image& i) { i.bytes[Image::kPe + 2] = 'X'; }, "none"},
      {"unknown optional header", [](Image& i) { i.Put16(Image::kPe + 24, 0x107); }, "none"},
      {"optional header too short for the directories",
       [](Image& i) { i.Put16(Image::kPe + 20, 100); }, "none"},
      {"fewer than three data directories", [](Image& i) { i.Put32(i.DataDirs() - 4, 2); },
       "none"},
      {"no resource directory", [](Image& i) { i.Put32(i.DataDirs() + 16, 0); }, "none"},
      {"too many sections", [](Image& i) { i.Put16(Image::kPe + 6, 0xFFFF); }, "none"},
      {"section data beyond the file",
       [](Image& i) { i.Put32(i.SectionHeader() + 20, 0x7FFFFFF0u); }, "none"},
      {"section raw size too small for the block",
       [](Image& i) { i.Put32(i.SectionHeader() + 16, 0x60); }, "none"},
      {"resources outside every section", [](Image& i) { i.Put32(i.DataDirs() + 16, 0x5000); },
       "none"},
      {"no type 16", [](Image& i) { i.Put32(rsrc + 16, 6); }, "none"},
      {"type 16 names a leaf", [](Image& i) { i.Put32(rsrc + 20, Image::kNameDir); }, "none"},
      {"name 2 only", [](Image& i) { i.Put32(rsrc + Image::kNameDir + 16, 2); }, "none"},
      {"named entry only",
       [](Image& i) { i.Put32(rsrc + Image::kNameDir + 16, 0x80000000u | 0x100); }, "none"},
      {"entry count far beyond the section",
       [](Image& i) { i.Put16(rsrc + Image::kTypeDir + 12, 0xFFFF); }, "none"},
      {"directory offset beyond the section",
       [](Image& i) { i.Put32(rsrc + 20, 0x80000000u | 0x7FFFFFF0u); }, "none"},
      {"directory that points at itself",
       [](Image& i) { i.Put32(rsrc + Image::kNameDir + 20, 0x80000000u | Image::kNameDir); },
       "none"},
      {"language entry is a directory",
       [](Image& i) { i.Put32(rsrc + Image::kLangDir + 20, 0x80000000u | Image::kLangDir); },
       "none"},
      {"data size 0", [](Image& i) { i.Put32(rsrc + Image::kDataEntry + 4, 0); }, "none"},
      {"data size 4 GiB", [](Image& i) { i.Put32(rsrc + Image::kDataEntry + 4, 0xFFFFFFFFu); },
       "none"},
      {"data address outside", [](Image& i) { i.Put32(rsrc + Image::kDataEntry, 0x90000000u); },
       "none"},
      {"block length shorter than the fixed info", [](Image& i) { i.Put16(b, 60); }, "none"},
      {"block length longer than the data", [](Image& i) { i.Put16(b, 0xFFFF); }, "3.5.0.1"},
      {"value length 0", [](Image& i) { i.Put16(b + 2, 0); }, "none"},
      {"value length 51", [](Image& i) { i.Put16(b + 2, 51); }, "none"},
      {"8-bit key", [](Image& i) { i.bytes[b + 4] = 'V'; }, "none"},
      {"key without terminator",
       [](Image& i) {
         // Fills the low byte of each unit up to the block's end, the fixed information included,
         // so that no zero unit is left to end the key.
         for (std::size_t at = b + 6; at < b + Image::kBlockSize; at += 2) i.bytes[at] = 'A';
       },
       "none"},
      {"file cut inside the fixed info", [](Image& i) { i.bytes.resize(b + 50); }, "none"},
      {"signature not checked", [](Image& i) { i.Put32(b + 40, 0); }, "3.5.0.1"},
  };
  for (const Case& c : cases) {
    for (bool wide : {false, true}) {
      Image image(wide);
      c.damage(image);
      EXPECT_EQ(Answer(image.bytes), c.expected) << c.what << (wide ? " (PE32+)" : "");
    }
  }
  // Any end of the file before the end of the fixed info.
  for (std::size_t keep = 0; keep < b + 40 + 52; keep += 7) {
    EXPECT_EQ(Answer(Image().bytes.substr(0, keep)), "none") << "first " << keep << " bytes";
  }
}

// The executables built with windres, as exe_versions.txt lists them, read
// through the system seam.
TEST(PeVersion, BuiltExecutables) {
#ifndef TABMEND_VERSION_EXES
  GTEST_SKIP() << "the MinGW compiler and windres are not installed";
#else
  std::ifstream list(std::string(TABMEND_SOURCE_DIR) + "/tests/fixtures/exe_versions.txt");
  ASSERT_TRUE(list.good());
  testing::TempDir dir;
  std::string line;
  int seen = 0;
  while (std::getline(list, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream cols(line);
    std::string exe, script, change, expected;
    ASSERT_TRUE(cols >> exe >> script >> change >> expected) << line;
    std::ifstream in(std::string(TABMEND_VERSION_EXES) + "/" + exe, std::ios::binary);
    ASSERT_TRUE(in.good()) << exe;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The change is made in memory and written to the temporary folder, so the built executable
    // stays as it was for other lines of the list.
    ASSERT_TRUE(fixtures::ApplyExeChange(change, bytes)) << exe << " " << change;
    dir.WriteFile(exe, bytes);

    ReleaseNumber release;
    std::string got = "none";
    if (ReadExeRelease(platform::SystemOs(), dir.win() + exe, &release)) {
      got = ReleaseToText(release);
    }
    EXPECT_EQ(got, expected) << exe;
    ++seen;
  }
  // A list without data lines would otherwise pass with nothing checked.
  EXPECT_GT(seen, 0);
  ReleaseNumber release;
  EXPECT_FALSE(ReadExeRelease(platform::SystemOs(), dir.win() + "missing.exe", &release));
#endif
}

}  // namespace
}  // namespace tabmend::engine
