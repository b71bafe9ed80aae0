#include "support/test_os.h"

#include <stdexcept>

namespace tabmend::testing {

namespace {

// Passes byte operations through, failing the one chosen.
class TestFile final : public platform::File {
 public:
  TestFile(std::unique_ptr<platform::File> real, TestOs& os, std::string path)
      : real_(std::move(real)), os_(os), path_(std::move(path)) {}
  bool ReadAt(std::uint64_t o, void* b, std::size_t n, std::size_t* got) override {
    return !os_.Hit(Op::kRead, path_) && real_->ReadAt(o, b, n, got);
  }
  bool WriteAt(std::uint64_t o, const void* d, std::size_t n) override {
    return !os_.Hit(Op::kWrite, path_) && real_->WriteAt(o, d, n);
  }
  bool Size(std::uint64_t* s) override { return real_->Size(s); }
  bool Truncate(std::uint64_t s) override {
    return !os_.Hit(Op::kTruncate, path_) && real_->Truncate(s);
  }
  bool Flush() override { return real_->Flush(); }
  bool LockRange(std::uint64_t o, std::uint64_t l) override { return real_->LockRange(o, l); }
  bool UnlockRange(std::uint64_t o, std::uint64_t l) override { return real_->UnlockRange(o, l); }

 private:
  std::unique_ptr<platform::File> real_;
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

TestOs::TestOs() : real_(platform::SystemOs()) { SetRegistry("REGEDIT4\n"); }

void TestOs::SetRegistry(const std::string& export_text) {
  std::string error;
  if (!registry_.Parse(export_text, &error)) throw std::runtime_error("bad test registry: " + error);
}

void TestOs::SetDirectories(const std::string& server, const std::string& install,
                            const std::string& data) {
  std::string text = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Tessaro\\Quillon\\General]\n";
  if (!server.empty()) text += "\"ServerDirectory\"=" + RegQuote(server) + "\n";
  if (!install.empty()) text += "\"InstallDirectory\"=" + RegQuote(install) + "\n";
  if (!data.empty()) text += "\"DataDirectory\"=" + RegQuote(data) + "\n";
  SetRegistry(text);
}

void TestOs::FailNth(Op op, int nth) { FailNth(op, nth, {}); }

void TestOs::FailNth(Op op, int nth, std::function<bool(const std::string& path)> on) {
  calls_[op] = 0;
  fail_at_[op] = nth;
  fail_on_[op] = std::move(on);
}

int TestOs::Calls(Op op) const {
  auto it = calls_.find(op);
  return it == calls_.end() ? 0 : it->second;
}

bool TestOs::Hit(Op op, const std::string& path) {
  auto on = fail_on_.find(op);
  if (on != fail_on_.end() && on->second && !on->second(path)) return false;
  int n = ++calls_[op];
  auto it = fail_at_.find(op);
  return it != fail_at_.end() && it->second == n;
}

std::unique_ptr<platform::File> TestOs::OpenFile(const std::string& path, platform::OpenMode mode,
                                                 platform::Share share, std::string* error) {
  if (Hit(Op::kOpenFile, path)) {
    if (error) *error = "injected failure";
    return nullptr;
  }
  std::unique_ptr<platform::File> f = real_.OpenFile(path, mode, share, error);
  if (!f) return nullptr;
  return std::make_unique<TestFile>(std::move(f), *this, path);
}

bool TestOs::GetAttributes(const std::string& path, platform::FileAttributes* out) {
  return !Hit(Op::kGetAttributes, path) && real_.GetAttributes(path, out);
}
bool TestOs::Copy(const std::string& from, const std::string& to) {
  return !Hit(Op::kCopy, to) && real_.Copy(from, to);
}
bool TestOs::Rename(const std::string& from, const std::string& to) {
  return !Hit(Op::kRename, to) && real_.Rename(from, to);
}
bool TestOs::RemoveFile(const std::string& path) {
  return !Hit(Op::kRemoveFile, path) && real_.RemoveFile(path);
}
bool TestOs::CreateDir(const std::string& path) {
  return !Hit(Op::kCreateDir, path) && real_.CreateDir(path);
}
bool TestOs::ListDirectory(const std::string& path, std::vector<platform::DirEntry>* out) {
  return !Hit(Op::kListDirectory, path) && real_.ListDirectory(path, out);
}
bool TestOs::GetFileVersion(const std::string& path, platform::FileVersion* out) {
  return !Hit(Op::kGetFileVersion, path) && real_.GetFileVersion(path, out);
}
std::string TestOs::ShortPath(const std::string& path) {
  return Hit(Op::kShortPath, path) ? std::string() : real_.ShortPath(path);
}
bool TestOs::IniSectionKeys(const std::string& path, const std::string& section,
                            std::vector<std::string>* keys) {
  return !Hit(Op::kIniSectionKeys, path) && real_.IniSectionKeys(path, section, keys);
}
bool TestOs::RegistryCreateKey(const std::string& /*key*/) {
  return !Hit(Op::kRegistryCreateKey);
}
platform::RegRead TestOs::RegistryReadText(const std::string& key, const std::string& value_name,
                                           std::string* text) {
  if (Hit(Op::kRegistryReadText)) return platform::RegRead::kFault;
  return registry_.ReadText(key, value_name, text);
}
bool TestOs::WriteTextFile(const std::string& path, const std::string& text) {
  return !Hit(Op::kWriteTextFile, path) && real_.WriteTextFile(path, text);
}
bool TestOs::FlushFile(const std::string& path) {
  return !Hit(Op::kFlushFile, path) && real_.FlushFile(path);
}
bool TestOs::SyncDir(const std::string& path) {
  return !Hit(Op::kSyncDir, path) && real_.SyncDir(path);
}

}  // namespace tabmend::testing
