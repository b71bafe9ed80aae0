// A wrapper that overrides nothing hands every call, file calls included,
// to its base: each failure armed in the test seam below it comes through,
// counted once against its own operation, with its reason where the call
// gives one.
#include "platform/os_wrapper.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/test_os.h"

namespace tabmend::platform {
namespace {

using testing::Op;
using testing::TempDir;
using testing::TestOs;

// Only the operation named in the row is armed, so a helper call before it, such as the open that
// precedes a read or the lock that precedes an unlock, goes through. A false answer alone could
// also come from such a helper; the count of exactly 1 shows that the armed operation itself was
// reached.
TEST(OsWrapper, ForwardsEveryCallToItsBase) {
  TempDir tmp;
  tmp.WriteFile("a.txt", "abc");
  tmp.WriteFile("q.ini", "[s]\nk=1\n");
  const std::string w = tmp.win();
  // Each call answers whether it succeeded; a null `why` marks a call that
  // gives no reason.
  using Call = std::function<bool(Os&, std::string* why)>;
  auto on_file = [&](const std::function<bool(File&)>& use) -> Call {
    // `use` is captured by copy because the parameter refers to a temporary std::function that is
    // gone once the table is built. `w` outlives the table, so a reference is enough.
    return [&w, use](Os& os, std::string*) {
      auto f = os.OpenFile(w + "a.txt", OpenMode::kReadWrite, Share::kAll, nullptr);
      return f != nullptr && use(*f);
    };
  };
  struct Case {
    Op op;
    bool gives_why;
    Call call;
  };
  std::vector<std::string> keys;
  std::vector<DirEntry> entries;
  FileAttributes attributes;
  FileVersion version;
  std::string text;
  const Case cases[] = {
      {Op::kOpenFile, true,
       [&](Os& os, std::string* y) {
         return os.OpenFile(w + "a.txt", OpenMode::kRead, Share::kAll, y) != nullptr;
       }},
      {Op::kRead, false, on_file([](File& f) {
         char b[3];
         std::size_t got = 0;
         return f.ReadAt(0, b, 3, &got);
       })},
      {Op::kWrite, false, on_file([](File& f) { return f.WriteAt(0, "x", 1); })},
      {Op::kTruncate, false, on_file([](File& f) { return f.Truncate(3); })},
      {Op::kSize, false, on_file([](File& f) {
         std::uint64_t size = 0;
         return f.Size(&size);
       })},
      {Op::kFlush, false, on_file([](File& f) { return f.Flush(); })},
      {Op::kLockRange, false, on_file([](File& f) { return f.LockRange(100, 1); })},
      {Op::kUnlockRange, false,
       on_file([](File& f) { return f.LockRange(100, 1) && f.UnlockRange(100, 1); })},
      {Op::kGetAttributes, false,
       [&](Os& os, std::string*) { return os.GetAttributes(w + "a.txt", &attributes); }},
      {Op::kCopy, true, [&](Os& os, std::string* y) { return os.Copy(w + "a.txt", w + "c", y); }},
      {Op::kRename, true,
       [&](Os& os, std::string* y) { return os.Rename(w + "a.txt", w + "d", y); }},
      {Op::kRemoveFile, true, [&](Os& os, std::string* y) { return os.RemoveFile(w + "c", y); }},
      {Op::kCreateDir, true, [&](Os& os, std::string* y) { return os.CreateDir(w + "e", y); }},
      {Op::kSyncDir, true, [&](Os& os, std::string* y) { return os.SyncDir(w, y); }},
      {Op::kListDirectory, false,
       [&](Os& os, std::string*) { return os.ListDirectory(w, &entries); }},
      {Op::kGetFileVersion, false,
       [&](Os& os, std::string*) { return os.GetFileVersion(w + "a.txt", &version); }},
      {Op::kShortPath, false, [&](Os& os, std::string*) { return !os.ShortPath(w).empty(); }},
      {Op::kIniSectionKeys, false,
       [&](Os& os, std::string*) { return os.IniSectionKeys(w + "q.ini", "s", &keys); }},
      {Op::kRegistryCreateKey, false,
       [&](Os& os, std::string*) { return os.RegistryCreateKey("Software\\T"); }},
      {Op::kRegistryReadText, false,
       [&](Os& os, std::string*) {
         // Only kFault counts as failure here. No such value is set up, so kAbsent would be an
         // ordinary answer.
         return os.RegistryReadText("Software\\T", "v", &text) != RegRead::kFault;
       }},
      {Op::kWriteTextFile, false,
       [&](Os& os, std::string*) { return os.WriteTextFile(w + "t.txt", "t"); }},
  };
  for (const Case& c : cases) {
    // A fresh seam for each row starts the counts at zero and carries over no armed failure. The
    // folder is shared between rows, so a rename that did go through would take a.txt away from
    // the rows after it.
    TestOs test_os;
    OsWrapper wrapper(&test_os);
    test_os.FailNth(c.op, 1);
    std::string why;
    EXPECT_FALSE(c.call(wrapper, &why)) << static_cast<int>(c.op);
    EXPECT_EQ(test_os.Calls(c.op), 1) << static_cast<int>(c.op);
    if (c.gives_why) {
      // The exact text tells the injected failure from a real one: nothing leaves a file at w +
      // "c", so RemoveFile would fail there even if it were not armed.
      EXPECT_EQ(why, "injected failure") << static_cast<int>(c.op);
    }
  }

  // Today answers with a date and has no failure to pass on, so it is checked by value, outside
  // the table.
  TestOs test_os;
  OsWrapper wrapper(&test_os);
  test_os.SetToday({2030, 1, 2});
  EXPECT_EQ(wrapper.Today(), (CalendarDate{2030, 1, 2}));
}

}  // namespace
}  // namespace tabmend::platform
