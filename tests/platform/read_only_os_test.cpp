/*
 * Puts ReadOnlyOs over the counting test seam and tries the changes one after another. Refusals
 * show in two ways: a snapshot of the real folder must match afterwards, and the inner seam must
 * have seen no registry call, since that would leave no trace in the folder.
 */
#include "platform/read_only_os.h"

#include <gtest/gtest.h>

#include "support/file_snapshot.h"
#include "support/temp_dir.h"
#include "support/test_os.h"

namespace tabmend::platform {
namespace {

using testing::TempDir;

// Every way of changing a file, a folder or the registry is refused, and
// the folder is byte for byte as it was; reading still works.
TEST(ReadOnlyOs, RefusesEveryChangeAndStillReads) {
  TempDir tmp;
  tmp.WriteFile("a.dbf", "abcdef");
  testing::TestOs inner;
  ReadOnlyOs os(&inner);
  const std::string a = tmp.win() + "a.dbf";
  const testing::FileSnapshot before = testing::SnapshotFiles(tmp.path());

  std::string why;
  EXPECT_EQ(os.OpenFile(a, OpenMode::kReadWrite, Share::kAll, &why), nullptr);
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(os.OpenFile(tmp.win() + "new.dbf", OpenMode::kCreate, Share::kAll, nullptr), nullptr);
  // A handle opened for reading is real and usable, so the writes below are tried on an open file.
  std::unique_ptr<File> f = os.OpenFile(a, OpenMode::kRead, Share::kAll, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->WriteAt(0, "x", 1));
  EXPECT_FALSE(f->Truncate(1));
  char buffer[6];
  std::size_t got = 0;
  EXPECT_TRUE(f->ReadAt(0, buffer, sizeof buffer, &got));
  EXPECT_EQ(std::string(buffer, got), "abcdef");
  // The handle is closed first so that a refusal below cannot be put down to the file still being
  // open.
  f.reset();

  EXPECT_FALSE(os.Copy(a, tmp.win() + "b.dbf"));
  EXPECT_FALSE(os.Rename(a, tmp.win() + "b.dbf"));
  EXPECT_FALSE(os.RemoveFile(a));
  EXPECT_FALSE(os.CreateDir(tmp.win() + "sub"));
  EXPECT_FALSE(os.WriteTextFile(a, "gone"));
  EXPECT_FALSE(os.RegistryCreateKey("Software\\Tessaro\\Quillon"));
  EXPECT_TRUE(os.IsFile(a));
  EXPECT_EQ(testing::SnapshotFiles(tmp.path()), before);
  EXPECT_EQ(inner.Calls(testing::Op::kRegistryCreateKey), 0);
}

}  // namespace
}  // namespace tabmend::platform
