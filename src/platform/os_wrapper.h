// Seams that change a few calls of another seam: every call goes on to the
// base unless a derived class overrides it. The test seam, the recording seam
// of the maintenance tests and fault injection are built on these.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/os.h"

namespace tabmend::platform {

class FileWrapper : public File {
 public:
  explicit FileWrapper(std::unique_ptr<File> base) : base_(std::move(base)) {}

  File& base() { return *base_; }

  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t n, std::size_t* got) override {
    return base_->ReadAt(offset, buffer, n, got);
  }
  bool WriteAt(std::uint64_t offset, const void* data, std::size_t n) override {
    return base_->WriteAt(offset, data, n);
  }
  bool Size(std::uint64_t* size) override { return base_->Size(size); }
  bool Truncate(std::uint64_t size) override { return base_->Truncate(size); }
  bool Flush() override { return base_->Flush(); }
  bool LockRange(std::uint64_t offset, std::uint64_t length) override {
    return base_->LockRange(offset, length);
  }
  bool UnlockRange(std::uint64_t offset, std::uint64_t length) override {
    return base_->UnlockRange(offset, length);
  }

 private:
  std::unique_ptr<File> base_;
};

// Files opened through the wrapper are the base's own; a wrapper that wants
// to see file calls overrides OpenFile and wraps the answer in a FileWrapper.
class OsWrapper : public Os {
 public:
  // A pointer, not a reference: a reference to a derived wrapper would pick
  // the copy constructor instead.
  explicit OsWrapper(Os* base) : base_(*base) {}
  OsWrapper(const OsWrapper&) = delete;
  OsWrapper& operator=(const OsWrapper&) = delete;

  Os& base() { return base_; }

  std::unique_ptr<File> OpenFile(const std::string& path, OpenMode mode, Share share,
                                 std::string* why) override {
    return base_.OpenFile(path, mode, share, why);
  }
  bool GetAttributes(const std::string& path, FileAttributes* out) override {
    return base_.GetAttributes(path, out);
  }
  bool Copy(const std::string& from, const std::string& to, std::string* why = nullptr) override {
    return base_.Copy(from, to, why);
  }
  bool Rename(const std::string& from, const std::string& to,
              std::string* why = nullptr) override {
    return base_.Rename(from, to, why);
  }
  bool RemoveFile(const std::string& path, std::string* why = nullptr) override {
    return base_.RemoveFile(path, why);
  }
  bool CreateDir(const std::string& path, std::string* why = nullptr) override {
    return base_.CreateDir(path, why);
  }
  bool SyncDir(const std::string& path, std::string* why = nullptr) override {
    return base_.SyncDir(path, why);
  }
  bool ListDirectory(const std::string& path, std::vector<DirEntry>* out) override {
    return base_.ListDirectory(path, out);
  }
  bool GetFileVersion(const std::string& path, FileVersion* out) override {
    return base_.GetFileVersion(path, out);
  }
  std::string ShortPath(const std::string& path) override { return base_.ShortPath(path); }
  bool IniSectionKeys(const std::string& path, const std::string& section,
                      std::vector<std::string>* keys) override {
    return base_.IniSectionKeys(path, section, keys);
  }
  bool RegistryCreateKey(const std::string& key) override { return base_.RegistryCreateKey(key); }
  RegRead RegistryReadText(const std::string& key, const std::string& value_name,
                           std::string* text) override {
    return base_.RegistryReadText(key, value_name, text);
  }
  bool WriteTextFile(const std::string& path, const std::string& text) override {
    return base_.WriteTextFile(path, text);
  }
  CalendarDate Today() override { return base_.Today(); }

 private:
  Os& base_;
};

}  // namespace tabmend::platform
