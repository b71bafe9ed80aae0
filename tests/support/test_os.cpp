/*
 * Places a counting check in front of file system and registry calls so that a test can make a
 * chosen one fail. The overrides, and the TestFile wrapped around each opened file, ask HitOn or
 * Hit first and reach the real operation only when the answer is no. FailNth and FailNext set up
 * what HitOn decides, and all files of one TestOs share its counters. Registry reads are answered
 * from the parsed text in registry_.
 */
#include "support/test_os.h"

#include <stdexcept>

namespace tabmend::testing {

namespace {

// Passes byte operations through, failing the ones chosen.
class TestFile final : public platform::FileWrapper {
 public:
  // The file keeps a reference to os for its counters, so the TestOs must outlive it.
  TestFile(std::unique_ptr<platform::File> real, TestOs& os, std::string path)
      : FileWrapper(std::move(real)), os_(os), path_(std::move(path)) {}
  bool ReadAt(std::uint64_t o, void* b, std::size_t n, std::size_t* got) override {
    // The check comes first and && stops there, so an injected failure leaves the disk, the buffer
    // and *got untouched. The other overrides rely on the same order.
    return !os_.HitOn(Op::kRead, path_) && FileWrapper::ReadAt(o, b, n, got);
  }
  bool WriteAt(std::uint64_t o, const void* d, std::size_t n) override {
    return !os_.HitOn(Op::kWrite, path_) && FileWrapper::WriteAt(o, d, n);
  }
  bool Size(std::uint64_t* s) override {
    return !os_.HitOn(Op::kSize, path_) && FileWrapper::Size(s);
  }
  bool Truncate(std::uint64_t s) override {
    return !os_.HitOn(Op::kTruncate, path_) && FileWrapper::Truncate(s);
  }
  bool Flush() override { return !os_.HitOn(Op::kFlush, path_) && FileWrapper::Flush(); }
  bool LockRange(std::uint64_t o, std::uint64_t l) override {
    return !os_.HitOn(Op::kLockRange, path_) && FileWrapper::LockRange(o, l);
  }
  bool UnlockRange(std::uint64_t o, std::uint64_t l) override {
    return !os_.HitOn(Op::kUnlockRange, path_) && FileWrapper::UnlockRange(o, l);
  }

 private:
  TestOs& os_;
  std::string path_;
};

std::string RegQuote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

TestOs::TestOs() : OsWrapper(&platform::SystemOs()) { SetRegistry("REGEDIT4\n"); }

// Throws on text that does not parse, so a mistake in a test's registry is not taken for a missing
// value.
void TestOs::SetRegistry(const std::string& export_text) {
  std::string error;
  if (!registry_.Parse(export_text, &error)) throw std::runtime_error("bad test registry: " + error);
}

void TestOs::SetDirectories(const std::string& server, const std::string& install,
                            const std::string& data) {
  // The text replaces the whole registry, including anything set earlier. The key is written even
  // if all three values are left out.
  std::string text = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Tessaro\\Quillon\\General]\n";
  if (!server.empty()) text += "\"ServerDirectory\"=" + RegQuote(server) + "\n";
  if (!install.empty()) text += "\"InstallDirectory\"=" + RegQuote(install) + "\n";
  if (!data.empty()) text += "\"DataDirectory\"=" + RegQuote(data) + "\n";
  SetRegistry(text);
}

void TestOs::FailNth(Op op, int nth) { FailNth(op, nth, {}); }

void TestOs::FailNth(Op op, int nth, std::function<bool(const std::string& path)> on) {
  // Starting again at zero makes nth relative to this moment; Calls(op) restarts with it.
  calls_[op] = 0;
  fail_at_[op] = nth;
  // The two-argument form passes an empty function here, which removes an earlier filter.
  fail_on_[op] = std::move(on);
}

void TestOs::FailNext(Op op, int count, const std::string& why) {
  // Stored as an absolute count: after 2 calls, a count of 3 gives 5, so calls 3, 4 and 5 fail.
  fail_run_[op] = {Calls(op) + count, why};
}

void TestOs::SetToday(const platform::CalendarDate& date) { today_ = date; }

int TestOs::Calls(Op op) const {
  auto it = calls_.find(op);
  return it == calls_.end() ? 0 : it->second;
}

bool TestOs::Hit(Op op) { return Hit(op, nullptr); }

// Operations that come through here give no path, so a filter set for them is asked about an empty
// string.
bool TestOs::Hit(Op op, std::string* why) { return HitOn(op, std::string(), why); }

bool TestOs::HitOn(Op op, const std::string& path, std::string* why) {
  auto on = fail_on_.find(op);
  // A rejected call returns before the counter moves, so it neither brings the nth call closer nor
  // uses up a FailNext run.
  if (on != fail_on_.end() && on->second && !on->second(path)) return false;
  int n = ++calls_[op];
  auto at = fail_at_.find(op);
  // The test is for equality, so one call fails and a retry gets through. Counts start at 1, which
  // is why an nth of 0 never matches.
  if (at != fail_at_.end() && at->second == n) {
    if (why) *why = "injected failure";
    return true;
  }
  auto run = fail_run_.find(op);
  // Checked second: when both switches choose the same call, the reason given is "injected
  // failure".
  if (run != fail_run_.end() && n <= run->second.until) {
    if (why) *why = run->second.why;
    return true;
  }
  return false;
}

std::unique_ptr<platform::File> TestOs::OpenFile(const std::string& path, platform::OpenMode mode,
                                                 platform::Share share, std::string* why) {
  // An open counts as a call even if the real open then fails.
  if (HitOn(Op::kOpenFile, path, why)) return nullptr;
  std::unique_ptr<platform::File> f = OsWrapper::OpenFile(path, mode, share, why);
  if (!f) return nullptr;
  return std::make_unique<TestFile>(std::move(f), *this, path);
}

bool TestOs::GetAttributes(const std::string& path, platform::FileAttributes* out) {
  return !HitOn(Op::kGetAttributes, path) && OsWrapper::GetAttributes(path, out);
}
bool TestOs::Copy(const std::string& from, const std::string& to, std::string* why) {
  // The target is the path checked, so a filter can single out one destination; Rename does the
  // same.
  return !HitOn(Op::kCopy, to, why) && OsWrapper::Copy(from, to, why);
}
bool TestOs::Rename(const std::string& from, const std::string& to, std::string* why) {
  return !HitOn(Op::kRename, to, why) && OsWrapper::Rename(from, to, why);
}
bool TestOs::RemoveFile(const std::string& path, std::string* why) {
  return !HitOn(Op::kRemoveFile, path, why) && OsWrapper::RemoveFile(path, why);
}
bool TestOs::CreateDir(const std::string& path, std::string* why) {
  return !HitOn(Op::kCreateDir, path, why) && OsWrapper::CreateDir(path, why);
}
bool TestOs::SyncDir(const std::string& path, std::string* why) {
  return !HitOn(Op::kSyncDir, path, why) && OsWrapper::SyncDir(path, why);
}
bool TestOs::ListDirectory(const std::string& path, std::vector<platform::DirEntry>* out) {
  return !HitOn(Op::kListDirectory, path) && OsWrapper::ListDirectory(path, out);
}
bool TestOs::GetFileVersion(const std::string& path, platform::FileVersion* out) {
  return !Hit(Op::kGetFileVersion) && OsWrapper::GetFileVersion(path, out);
}
std::string TestOs::ShortPath(const std::string& path) {
  return Hit(Op::kShortPath) ? std::string() : OsWrapper::ShortPath(path);
}
bool TestOs::IniSectionKeys(const std::string& path, const std::string& section,
                            std::vector<std::string>* keys) {
  return !Hit(Op::kIniSectionKeys) && OsWrapper::IniSectionKeys(path, section, keys);
}
bool TestOs::RegistryCreateKey(const std::string& /*key*/) {
  // Reports success without adding the key to registry_, so a later read does not see it.
  return !Hit(Op::kRegistryCreateKey);
}
platform::RegRead TestOs::RegistryReadText(const std::string& key, const std::string& value_name,
                                           std::string* text) {
  // An injected failure is reported as kFault and leaves *text untouched.
  if (Hit(Op::kRegistryReadText)) return platform::RegRead::kFault;
  return registry_.ReadText(key, value_name, text);
}
bool TestOs::WriteTextFile(const std::string& path, const std::string& text) {
  return !HitOn(Op::kWriteTextFile, path) && OsWrapper::WriteTextFile(path, text);
}
// Not one of the operations in Op, so it is neither counted nor made to fail.
platform::CalendarDate TestOs::Today() { return today_ ? *today_ : OsWrapper::Today(); }

}  // namespace tabmend::testing
