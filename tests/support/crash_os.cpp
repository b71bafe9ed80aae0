#include "support/crash_os.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/posix_paths.h"

namespace tabmend::testing {

namespace {

std::string Native(const std::string& path) { return platform::NativePath(path); }

bool ReadBytes(const std::string& native, std::string* bytes) {
  std::ifstream in(native, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

class CrashFile final : public platform::File {
 public:
  CrashFile(std::unique_ptr<platform::File> real, CrashOs& os) : real_(std::move(real)), os_(os) {}
  bool ReadAt(std::uint64_t o, void* b, std::size_t n, std::size_t* got) override {
    return os_.Alive() && real_->ReadAt(o, b, n, got);
  }
  bool WriteAt(std::uint64_t o, const void* d, std::size_t n) override {
    if (!os_.Alive()) return false;
    const bool ok = real_->WriteAt(o, d, n);
    os_.Done();
    return ok;
  }
  bool Size(std::uint64_t* s) override { return os_.Alive() && real_->Size(s); }
  bool Truncate(std::uint64_t s) override {
    if (!os_.Alive()) return false;
    const bool ok = real_->Truncate(s);
    os_.Done();
    return ok;
  }
  // Not durable in the model; see the header.
  bool Flush() override { return os_.Alive() && real_->Flush(); }
  bool LockRange(std::uint64_t o, std::uint64_t l) override {
    return os_.Alive() && real_->LockRange(o, l);
  }
  bool UnlockRange(std::uint64_t o, std::uint64_t l) override {
    return os_.Alive() && real_->UnlockRange(o, l);
  }

 private:
  std::unique_ptr<platform::File> real_;
  CrashOs& os_;
};

}  // namespace

CrashOs::CrashOs(platform::Os& inner, int crash_at) : inner_(inner), crash_at_(crash_at) {}

void CrashOs::Done() {
  if (++operations_ == crash_at_) PowerLoss();
}

void CrashOs::Track(const std::string& path) {
  const std::string native = Native(path);
  if (durable_.count(native)) return;
  std::string bytes;
  if (ReadBytes(native, &bytes)) durable_[native] = bytes;
}

void CrashOs::Created(const std::string& path) { durable_[Native(path)].clear(); }

void CrashOs::PowerLoss() {
  crashed_ = true;
  for (const auto& [native, bytes] : durable_) {
    if (!std::filesystem::is_regular_file(native)) continue;
    std::ofstream(native, std::ios::binary | std::ios::trunc) << bytes;
  }
}

std::unique_ptr<platform::File> CrashOs::OpenFile(const std::string& path, platform::OpenMode mode,
                                                  platform::Share share, std::string* error) {
  if (crashed_) return nullptr;
  if (mode == platform::OpenMode::kReadWrite) Track(path);
  std::unique_ptr<platform::File> f = inner_.OpenFile(path, mode, share, error);
  if (mode == platform::OpenMode::kCreate) {
    if (f) Created(path);
    Done();
  }
  if (!f || crashed_) return nullptr;
  return std::make_unique<CrashFile>(std::move(f), *this);
}

bool CrashOs::GetAttributes(const std::string& path, platform::FileAttributes* out) {
  return !crashed_ && inner_.GetAttributes(path, out);
}

bool CrashOs::Copy(const std::string& from, const std::string& to) {
  if (crashed_) return false;
  Track(to);
  const bool ok = inner_.Copy(from, to);
  if (ok) Created(to);
  Done();
  return ok;
}

bool CrashOs::Rename(const std::string& from, const std::string& to) {
  if (crashed_) return false;
  Track(from);
  const bool ok = inner_.Rename(from, to);
  if (ok) {
    auto it = durable_.find(Native(from));
    if (it != durable_.end()) {
      durable_[Native(to)] = it->second;
      durable_.erase(it);
    }
  }
  Done();
  return ok;
}

bool CrashOs::RemoveFile(const std::string& path) {
  if (crashed_) return false;
  const bool ok = inner_.RemoveFile(path);
  if (ok) durable_.erase(Native(path));
  Done();
  return ok;
}

bool CrashOs::CreateDir(const std::string& path) {
  if (crashed_) return false;
  const bool ok = inner_.CreateDir(path);
  Done();
  return ok;
}

bool CrashOs::ListDirectory(const std::string& path, std::vector<platform::DirEntry>* out) {
  return !crashed_ && inner_.ListDirectory(path, out);
}

bool CrashOs::FlushFile(const std::string& path) {
  if (crashed_) return false;
  std::string bytes;
  const bool ok = ReadBytes(Native(path), &bytes);
  if (ok) durable_[Native(path)] = bytes;
  Done();
  return ok;
}

bool CrashOs::SyncDir(const std::string& path) {
  if (crashed_) return false;
  const bool ok = std::filesystem::is_directory(Native(path));
  Done();
  return ok;
}

bool CrashOs::GetFileVersion(const std::string& path, platform::FileVersion* out) {
  return !crashed_ && inner_.GetFileVersion(path, out);
}
std::string CrashOs::ShortPath(const std::string& path) {
  return crashed_ ? std::string() : inner_.ShortPath(path);
}
bool CrashOs::IniSectionKeys(const std::string& path, const std::string& section,
                             std::vector<std::string>* keys) {
  return !crashed_ && inner_.IniSectionKeys(path, section, keys);
}
bool CrashOs::RegistryCreateKey(const std::string& key) {
  return !crashed_ && inner_.RegistryCreateKey(key);
}
platform::RegRead CrashOs::RegistryReadText(const std::string& key, const std::string& value_name,
                                            std::string* text) {
  if (crashed_) return platform::RegRead::kFault;
  return inner_.RegistryReadText(key, value_name, text);
}
bool CrashOs::WriteTextFile(const std::string& path, const std::string& text) {
  if (crashed_) return false;
  Track(path);
  const bool ok = inner_.WriteTextFile(path, text);
  if (ok) Created(path);
  Done();
  return ok;
}

}  // namespace tabmend::testing
