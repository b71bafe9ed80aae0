/*
 * Runs the system's Os and its path resolution against real files in a temporary folder. Paths go
 * in with backslashes and often in the wrong case, and the results are checked on the native side
 * through the folder helper. The failure table pairs each refused call with the errno whose text
 * it must report. The registry test works through an environment variable of the whole process, so
 * it has to put the old value back before it ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "platform/os.h"
#include "platform/posix_paths.h"
#include "support/temp_dir.h"

namespace tabmend::platform {
namespace {

using testing::TempDir;

TEST(PosixPaths, ResolvesComponentsWithoutRegardToCase) {
  TempDir tmp;
  tmp.WriteFile("Data/bcclaim.dbf", "x");
  EXPECT_EQ(NativePath(tmp.win() + "DATA\\BCCLAIM.DBF"), tmp.at("Data/bcclaim.dbf"));
  EXPECT_EQ(NativePath(tmp.win() + "data\\bcclaim.dbf"), tmp.at("Data/bcclaim.dbf"));
  // A new name below an existing folder keeps its spelling.
  EXPECT_EQ(NativePath(tmp.win() + "DATA\\New.TXT"), tmp.at("Data/New.TXT"));
  // Nothing matches from the first component on, so all three keep their spelling and only the
  // separators change.
  EXPECT_EQ(NativePath(tmp.win() + "none\\deeper\\x"), tmp.at("none/deeper/x"));
}

TEST(PosixOs, FileOperations) {
  TempDir tmp;
  Os& os = SystemOs();
  tmp.WriteFile("a.txt", "first");
  tmp.WriteFile("b.txt", "second, longer");
  // A.TXT finds a.txt. The target is longer than the source, so the copy must also cut it: writing
  // 5 bytes over the old 14 would leave "firstd, longer".
  EXPECT_TRUE(os.Copy(tmp.win() + "A.TXT", tmp.win() + "b.txt"));  // overwrites
  EXPECT_EQ(tmp.ReadFile("b.txt"), "first");
  EXPECT_FALSE(os.Rename(tmp.win() + "a.txt", tmp.win() + "b.txt"));  // never replaces
  // This can only succeed if the refused rename above left a.txt in place.
  EXPECT_TRUE(os.Rename(tmp.win() + "a.txt", tmp.win() + "c.txt"));
  EXPECT_FALSE(os.Exists(tmp.win() + "a.txt"));
  EXPECT_TRUE(os.RemoveFile(tmp.win() + "C.TXT"));
  EXPECT_FALSE(os.RemoveFile(tmp.win() + "c.txt"));
  EXPECT_FALSE(os.Copy(tmp.win() + "missing", tmp.win() + "d.txt"));

  EXPECT_TRUE(os.CreateDir(tmp.win() + "sub"));
  EXPECT_FALSE(os.CreateDir(tmp.win() + "sub"));
  // Just the last level is created; a missing parent is a failure and is not made on the way.
  EXPECT_FALSE(os.CreateDir(tmp.win() + "no\\parent"));
  FileAttributes a;
  ASSERT_TRUE(os.GetAttributes(tmp.win() + "SUB", &a));
  EXPECT_TRUE(a.directory);
  EXPECT_FALSE(os.RemoveFile(tmp.win() + "sub"));  // not a file

  // Line ends must reach the disk as given, with no translation in either direction.
  EXPECT_TRUE(os.WriteTextFile(tmp.win() + "t.txt", "one\r\ntwo\r\n"));
  EXPECT_EQ(tmp.ReadFile("t.txt"), "one\r\ntwo\r\n");
}

// Each failure names the system's reason; a success leaves `why` alone.
TEST(PosixOs, FailuresCarryTheSystemsReason) {
  TempDir tmp;
  Os& os = SystemOs();
  tmp.WriteFile("a.txt", "a");
  tmp.WriteFile("b.txt", "b");
  tmp.MakeDir("sub");
  const std::string w = tmp.win();
  struct Case {
    const char* what;
    int code;  // 0: succeeds
    std::function<bool(std::string*)> call;
  };
  // Each row is called twice, so it has to give the same answer again. The failing rows leave
  // nothing behind, and the copy in the last row simply overwrites its own first result.
  const Case cases[] = {
      {"rename onto a file", EEXIST,
       [&](std::string* y) { return os.Rename(w + "a.txt", w + "b.txt", y); }},
      {"rename a missing file", ENOENT,
       [&](std::string* y) { return os.Rename(w + "none", w + "c.txt", y); }},
      {"remove a missing file", ENOENT,
       [&](std::string* y) { return os.RemoveFile(w + "none", y); }},
      {"remove a folder", EISDIR,
       [&](std::string* y) { return os.RemoveFile(w + "sub", y); }},
      {"copy a missing file", ENOENT,
       [&](std::string* y) { return os.Copy(w + "none", w + "c.txt", y); }},
      {"copy a folder", EISDIR,
       [&](std::string* y) { return os.Copy(w + "sub", w + "c.txt", y); }},
      {"copy into a missing folder", ENOENT,
       [&](std::string* y) { return os.Copy(w + "a.txt", w + "no\\c.txt", y); }},
      {"create an existing folder", EEXIST,
       [&](std::string* y) { return os.CreateDir(w + "sub", y); }},
      {"create below a missing folder", ENOENT,
       [&](std::string* y) { return os.CreateDir(w + "no\\sub", y); }},
      {"sync a missing folder", ENOENT,
       [&](std::string* y) { return os.SyncDir(w + "none", y); }},
      {"sync a folder", 0,
       [&](std::string* y) { return os.SyncDir(w + "sub", y); }},
      {"sync a folder named with its trailing backslash", 0,
       [&](std::string* y) { return os.SyncDir(w, y); }},
      {"copy a file", 0,
       [&](std::string* y) { return os.Copy(w + "a.txt", w + "sub\\a.txt", y); }},
  };
  for (const Case& c : cases) {
    // The marker text shows whether a call wrote to `why`: a success must leave it there, and a
    // failure must replace it with the strerror text of its code.
    std::string why = "untouched";
    EXPECT_EQ(c.call(&why), c.code == 0) << c.what;
    EXPECT_EQ(why, c.code == 0 ? "untouched" : std::strerror(c.code)) << c.what;
    EXPECT_EQ(c.call(nullptr), c.code == 0) << c.what << ", without a reason asked for";
  }
}

TEST(PosixOs, ListingSkipsHiddenEntries) {
  TempDir tmp;
  tmp.WriteFile("visible.dbf", "");
  tmp.WriteFile(".hidden", "");
  tmp.MakeDir("folder");
  tmp.MakeDir(".git");
  std::vector<DirEntry> entries;
  ASSERT_TRUE(SystemOs().ListDirectory(tmp.win(), &entries));
  // The order of a listing is not promised, so the entries are sorted before they are checked by
  // index.
  std::sort(entries.begin(), entries.end(), [](auto& x, auto& y) { return x.name < y.name; });
  // A leading dot hides files and folders alike, and "." and ".." do not show up either.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "folder");
  EXPECT_TRUE(entries[0].directory);
  EXPECT_EQ(entries[1].name, "visible.dbf");
  EXPECT_FALSE(entries[1].directory);
  // A missing folder is a failure, not an empty listing.
  EXPECT_FALSE(SystemOs().ListDirectory(tmp.win() + "missing", &entries));
}

TEST(PosixOs, ByteLevelAccessAndRangeLocks) {
  TempDir tmp;
  Os& os = SystemOs();
  auto f = os.OpenFile(tmp.win() + "x.bin", OpenMode::kCreate, Share::kReadOnly, nullptr);
  ASSERT_TRUE(f);
  ASSERT_TRUE(f->WriteAt(4, "abcd", 4));  // a hole before is zero-filled
  std::uint64_t size = 0;
  ASSERT_TRUE(f->Size(&size));
  EXPECT_EQ(size, 8u);
  char buf[16];
  std::size_t got = 0;
  // Reading 16 bytes from offset 2 of an 8-byte file succeeds with 6 bytes. A short read at the
  // end is no error, so callers must look at `got`.
  ASSERT_TRUE(f->ReadAt(2, buf, sizeof buf, &got));
  // The length is given because the literal starts with zero bytes and would otherwise read as an
  // empty string.
  EXPECT_EQ(std::string(buf, got), std::string("\0\0abcd", 6));
  ASSERT_TRUE(f->Truncate(5));
  ASSERT_TRUE(f->Size(&size));
  EXPECT_EQ(size, 5u);
  EXPECT_TRUE(f->Flush());

  // A second open of the same file is another holder, as in another program.
  auto g = os.OpenFile(tmp.win() + "X.BIN", OpenMode::kReadWrite, Share::kAll, nullptr);
  // The open succeeds although f asked for Share::kReadOnly, so the share mode does not keep a
  // second holder out here.
  ASSERT_TRUE(g);
  // The file is 5 bytes long by now: a locked range may lie wholly past its end.
  EXPECT_TRUE(f->LockRange(1000, 1));
  // The lock must belong to the open file, not to the process. Classic POSIX record locks are held
  // per process and would let g take the same byte.
  EXPECT_FALSE(g->LockRange(1000, 1));
  EXPECT_TRUE(g->LockRange(1001, 1));
  EXPECT_TRUE(f->UnlockRange(1000, 1));
  EXPECT_TRUE(g->LockRange(1000, 1));

  std::string error;
  EXPECT_FALSE(os.OpenFile(tmp.win() + "none", OpenMode::kRead, Share::kAll, &error));
  EXPECT_FALSE(error.empty());
  // POSIX lets a folder be opened for reading, so this refusal takes a check beyond the plain
  // open.
  EXPECT_FALSE(os.OpenFile(tmp.win(), OpenMode::kRead, Share::kAll, &error));  // a folder
}

TEST(PosixOs, RegistryFromTheNamedExportFile) {
  TempDir tmp;
  Os& os = SystemOs();
  const char* old = std::getenv("TABMEND_REGISTRY");
  // The value is copied because the setenv calls below may overwrite or free what getenv pointed
  // to.
  const std::string saved = old ? old : "";
  std::string text;

  ::setenv("TABMEND_REGISTRY", "", 1);  // none: an empty registry
  EXPECT_TRUE(os.RegistryCreateKey("Software\\Tessaro\\Quillon"));
  EXPECT_EQ(os.RegistryReadText("Software\\Tessaro\\Quillon\\General", "DataDirectory", &text),
            RegRead::kAbsent);

  tmp.WriteFile("r.reg", "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Tessaro\\Quillon\\General]\n"
                         "\"DataDirectory\"=\"/q/data\"\n");
  ::setenv("TABMEND_REGISTRY", tmp.at("r.reg").c_str(), 1);
  // The same Os object answers from the new file, so the variable is looked at again after it
  // changes.
  EXPECT_EQ(os.RegistryReadText("Software\\Tessaro\\Quillon\\General", "DataDirectory", &text),
            RegRead::kText);
  EXPECT_EQ(text, "\\q\\data");

  ::setenv("TABMEND_REGISTRY", tmp.at("missing.reg").c_str(), 1);
  // A named file that is missing is a fault for reading and creating alike, unlike the empty name
  // above, which gives an empty registry.
  EXPECT_EQ(os.RegistryReadText("Software\\Tessaro\\Quillon\\General", "DataDirectory", &text),
            RegRead::kFault);
  EXPECT_FALSE(os.RegistryCreateKey("Software\\Tessaro\\Quillon"));

  // A variable that was not set is removed again, since setting it to empty would leave a
  // different state for later tests in the process.
  if (old) ::setenv("TABMEND_REGISTRY", saved.c_str(), 1); else ::unsetenv("TABMEND_REGISTRY");
}

}  // namespace
}  // namespace tabmend::platform
