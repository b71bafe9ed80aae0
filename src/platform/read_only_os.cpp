/*
 * Stops changing calls before they reach the wrapped seam. OpenFile turns down modes other than
 * reading and wraps the file it gets, so that writes through the open file are refused too.
 */
#include "platform/read_only_os.h"

namespace tabmend::platform {

namespace {

constexpr const char* kRefused = "refused: the installation is only being looked at";

bool Refuse(std::string* why = nullptr) {
  if (why != nullptr) *why = kRefused;
  return false;
}

class ReadOnlyFile final : public FileWrapper {
 public:
  using FileWrapper::FileWrapper;
  bool WriteAt(std::uint64_t, const void*, std::size_t) override { return Refuse(); }
  bool Truncate(std::uint64_t) override { return Refuse(); }
  // Nothing can be pending, since WriteAt and Truncate let no data through.
  bool Flush() override { return true; }
  // The lock is reported as granted but excludes nobody: two callers asking for the same range
  // both get true.
  bool LockRange(std::uint64_t, std::uint64_t) override { return true; }
  bool UnlockRange(std::uint64_t, std::uint64_t) override { return true; }
};

}  // namespace

std::unique_ptr<File> ReadOnlyOs::OpenFile(const std::string& path, OpenMode mode, Share share,
                                           std::string* why) {
  if (mode != OpenMode::kRead) {
    Refuse(why);
    return nullptr;
  }
  std::unique_ptr<File> file = OsWrapper::OpenFile(path, mode, share, why);
  // A failed open must stay null; once wrapped it would look like an open file to the caller.
  if (file == nullptr) return nullptr;
  return std::make_unique<ReadOnlyFile>(std::move(file));
}

bool ReadOnlyOs::Copy(const std::string&, const std::string&, std::string* why) { return Refuse(why); }
bool ReadOnlyOs::Rename(const std::string&, const std::string&, std::string* why) { return Refuse(why); }
bool ReadOnlyOs::RemoveFile(const std::string&, std::string* why) { return Refuse(why); }
bool ReadOnlyOs::CreateDir(const std::string&, std::string* why) { return Refuse(why); }
bool ReadOnlyOs::RegistryCreateKey(const std::string&) { return Refuse(); }
bool ReadOnlyOs::WriteTextFile(const std::string&, const std::string&) { return Refuse(); }

}  // namespace tabmend::platform
