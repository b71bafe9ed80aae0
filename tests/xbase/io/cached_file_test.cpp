// The page cache against a plain model of the file, in both write modes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/temp_dir.h"
#include "xbase/io/cached_file.h"

namespace tabmend::xbase {
namespace {

std::string ReadBack(CachedFile& f, std::uint64_t at, std::size_t n) {
  std::string out(n, '\0');
  std::size_t got = 0;
  EXPECT_TRUE(f.Read(at, out.data(), n, &got));
  out.resize(got);
  return out;
}

TEST(CachedFileTest, AgreesWithAPlainModel) {
  for (bool write_back : {false, true}) {
    for (bool cached : {true, false}) {
      testing::TempDir dir;
      std::string model(100000, 'a');
      dir.WriteFile("f.bin", model);
      auto file = platform::SystemOs().OpenFile(dir.win() + "f.bin", platform::OpenMode::kReadWrite,
                                                platform::Share::kAll, nullptr);
      ASSERT_NE(file, nullptr);
      CachedFile f(std::move(file), write_back, cached);
      std::uint64_t seed = 7;
      auto next = [&](std::uint64_t bound) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return (seed >> 17) % bound;
      };
      for (int step = 0; step < 3000; ++step) {
        const std::uint64_t at = next(model.size() + 70000);
        const std::size_t n = 1 + next(step % 7 == 0 ? 90000 : 400);
        switch (next(10)) {
          case 0: case 1: case 2: {  // write, possibly past the end
            std::string bytes(n, static_cast<char>('b' + step % 20));
            ASSERT_TRUE(f.Write(at, bytes.data(), n));
            if (model.size() < at + n) model.resize(at + n, '\0');
            model.replace(at, n, bytes);
            break;
          }
          case 3: {  // a sequential run of reads, some long enough to be read ahead in blocks
            std::uint64_t pos = at;
            const int reads = step % 3 == 0 ? 700 : 50;
            for (int k = 0; k < reads; ++k, pos += 304) {
              const std::string expect = pos < model.size() ? model.substr(pos, 304) : "";
              if (expect.size() == 304) {  // as a table reads its records
                std::string got(304, '\0');
                ASSERT_TRUE(f.ReadExact(pos, got.data(), got.size()));
                ASSERT_EQ(got, expect) << pos;
              } else {
                ASSERT_EQ(ReadBack(f, pos, 304), expect) << pos;
              }
            }
            break;
          }
          case 4:
            if (step % 50 == 0) {
              const std::uint64_t size = next(model.size() + 1);
              ASSERT_TRUE(f.Truncate(size));
              model.resize(size);
            }
            break;
          case 5:
            ASSERT_TRUE(f.Flush());
            break;
          default: {
            const std::string expect = at < model.size() ? model.substr(at, n) : "";
            ASSERT_EQ(ReadBack(f, at, n), expect) << at << "+" << n;
          }
        }
        ASSERT_EQ(f.size(), model.size());
      }
      ASSERT_TRUE(f.Flush());
      EXPECT_EQ(dir.ReadFile("f.bin"), model) << write_back << cached;
    }
  }
}

// A scan's read-ahead block holds bytes beyond the pages: it must show what
// this opener wrote since, and forget what another opener changed once told.
TEST(CachedFileTest, ScanBlockFollowsWritesAndDiscard) {
  for (bool write_back : {false, true}) {
    testing::TempDir dir;
    const std::size_t size = 4 * CachedFile::kRunBytes;
    dir.WriteFile("f.bin", std::string(size, 'a'));
    platform::Os& os = platform::SystemOs();
    auto open = [&] {
      return os.OpenFile(dir.win() + "f.bin", platform::OpenMode::kReadWrite, platform::Share::kAll, nullptr);
    };
    CachedFile f(open(), write_back);
    auto scan = [&](std::string* all) {
      all->clear();
      for (std::uint64_t pos = 0; pos < size; pos += 300) *all += ReadBack(f, pos, 300);
    };
    std::string all;
    scan(&all);
    ASSERT_EQ(all, std::string(size, 'a'));

    // In the block read last (the scan's end), and in a page (the header).
    const std::uint64_t ahead = size - 1000, inside = size - 50000, paged = 10;
    ASSERT_TRUE(f.Write(ahead, "xyz", 3));
    ASSERT_TRUE(f.Write(inside, "XYZ", 3));
    ASSERT_TRUE(f.Write(paged, "pq", 2));
    std::string expect(size, 'a');
    expect.replace(ahead, 3, "xyz");
    expect.replace(inside, 3, "XYZ");
    expect.replace(paged, 2, "pq");
    // Read at once, before a scan from the top reads the block afresh.
    for (std::uint64_t at : {inside, ahead, paged}) ASSERT_EQ(ReadBack(f, at, 2), expect.substr(at, 2)) << at;
    scan(&all);
    ASSERT_EQ(all, expect) << write_back;

    ASSERT_TRUE(f.Flush());
    auto other = open();
    ASSERT_TRUE(other->WriteAt(inside + 1, "o", 1));
    ASSERT_TRUE(other->WriteAt(size - 5, "O", 1));
    expect[inside + 1] = 'o';
    expect[size - 5] = 'O';
    ASSERT_TRUE(f.Discard());
    EXPECT_EQ(ReadBack(f, inside, 2), expect.substr(inside, 2));
    scan(&all);
    EXPECT_EQ(all, expect) << write_back;
  }
}

}  // namespace
}  // namespace tabmend::xbase
