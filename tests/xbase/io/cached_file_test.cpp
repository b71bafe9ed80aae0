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
          case 3: {  // a sequential run of reads
            std::uint64_t pos = at;
            for (int k = 0; k < 50; ++k, pos += 304) {
              const std::string expect = pos < model.size() ? model.substr(pos, 304) : "";
              ASSERT_EQ(ReadBack(f, pos, 304), expect) << pos;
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

}  // namespace
}  // namespace tabmend::xbase
