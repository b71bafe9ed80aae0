#include "platform/read_only_os.h"

namespace tabmend::platform {

namespace {

constexpr const char* kRefused = "refused: the installation is only being looked at";

bool Refuse() { return false; }

// A file opened only to be read, whatever it is asked to do.
class ReadOnlyFile final : public File {
 public:
  explicit ReadOnlyFile(std::unique_ptr<File> inner) : inner_(std::move(inner)) {}
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t n, std::size_t* got) override {
    return inner_->ReadAt(offset, buffer, n, got);
  }
  bool WriteAt(std::uint64_t, const void*, std::size_t) override { return Refuse(); }
  bool Size(std::uint64_t* size) override { return inner_->Size(size); }
  bool Truncate(std::uint64_t) override { return Refuse(); }
  bool Flush() override { return true; }
  // Locks would be seen by the application; a reader takes none.
  bool LockRange(std::uint64_t, std::uint64_t) override { return true; }
  bool UnlockRange(std::uint64_t, std::uint64_t) override { return true; }

 private:
  std::unique_ptr<File> inner_;
};

}  // namespace

std::unique_ptr<File> ReadOnlyOs::OpenFile(const std::string& path, OpenMode mode, Share share,
                                           std::string* error) {
  if (mode != OpenMode::kRead) {
    if (error != nullptr) *error = kRefused;
    return nullptr;
  }
  std::unique_ptr<File> file = inner_.OpenFile(path, mode, share, error);
  if (file == nullptr) return nullptr;
  return std::make_unique<ReadOnlyFile>(std::move(file));
}

bool ReadOnlyOs::Copy(const std::string&, const std::string&) { return Refuse(); }
bool ReadOnlyOs::Rename(const std::string&, const std::string&) { return Refuse(); }
bool ReadOnlyOs::RemoveFile(const std::string&) { return Refuse(); }
bool ReadOnlyOs::CreateDir(const std::string&) { return Refuse(); }
bool ReadOnlyOs::WriteTextFile(const std::string&, const std::string&) { return Refuse(); }

bool ReadOnlyOs::RegistryCreateKey(const std::string&) { return Refuse(); }

}  // namespace tabmend::platform
