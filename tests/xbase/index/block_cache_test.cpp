// Block caches that share one budget: together they stay within it, a cache
// that finds the budget spent by others gives blocks back as it works, and
// every block read or written is the file's own.
#include <gtest/gtest.h>

#include "platform/os.h"
#include "support/temp_dir.h"
#include "xbase/index/block_cache.h"
#include "xbase/index/mdx_layout.h"

namespace tabmend::xbase {
namespace {

constexpr std::uint32_t kBlock = 1024;
constexpr std::uint32_t kFirst = kMdxHeaderBytes / kMdxPageBytes;

class SharedBudget : public ::testing::Test {
 protected:
  std::unique_ptr<platform::File> Open(const std::string& name) {
    return platform::SystemOs().OpenFile(dir_.at(name), platform::OpenMode::kCreate, platform::Share::kAll,
                                         nullptr);
  }
  // Writes `blocks` blocks through the cache, each filled with its number.
  static void Fill(BlockCache* cache, int blocks, char base) {
    std::string error;
    for (int i = 0; i < blocks; ++i) {
      std::uint32_t page = 0;
      std::string* b = cache->Allocate(&page, &error);
      ASSERT_NE(b, nullptr) << error;
      b->assign(kBlock, static_cast<char>(base + i % 50));
    }
  }
  static void Check(BlockCache* cache, int blocks, char base) {
    std::string error;
    for (int i = 0; i < blocks; ++i) {
      std::string* b = cache->Get(kFirst + 2 * static_cast<std::uint32_t>(i), &error);
      ASSERT_NE(b, nullptr) << error;
      ASSERT_EQ(*b, std::string(kBlock, static_cast<char>(base + i % 50))) << "block " << i;
    }
  }
  testing::TempDir dir_;
};

TEST_F(SharedBudget, CachesTogetherStayWithinTheBudgetAndKeepEveryBlock) {
  CacheBudget budget(100 * kBlock);
  auto fa = Open("a.mdx"), fb = Open("b.mdx");
  // Room for the header pages, so that pages are allocated from page 4 on.
  BlockCache a(fa.get(), kBlock, kMdxHeaderBytes, 100000), b(fb.get(), kBlock, kMdxHeaderBytes, 100000);
  a.set_budget(&budget);
  Fill(&a, 300, 'A');
  EXPECT_LE(budget.used(), budget.limit());
  EXPECT_GE(a.blocks(), 90u);  // it took what there was
  b.set_budget(&budget);
  Fill(&b, 300, 'a');
  Check(&a, 300, 'A');
  Check(&b, 300, 'a');
  EXPECT_LE(budget.peak(), budget.limit());
  // A fixed cache charged past the limit: the growing ones give back.
  budget.Charge(60 * kBlock);
  Check(&a, 300, 'A');
  Check(&b, 300, 'a');
  EXPECT_LE(budget.used(), budget.limit());
  std::string error;
  ASSERT_TRUE(a.Flush(&error) && b.Flush(&error)) << error;
  budget.Give(60 * kBlock);
  a.set_budget(nullptr);
  b.set_budget(nullptr);
  EXPECT_EQ(budget.used(), 0u);
}

}  // namespace
}  // namespace tabmend::xbase
