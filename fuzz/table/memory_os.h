// An Os whose files live in memory, so that fuzz inputs never touch the disk.
// Only files are supported; everything else fails. Its clock stands still, so
// that an input writes the same bytes on every run.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "platform/os.h"

namespace tabmend::fuzz {

// A view on a byte string that somebody else owns: the string has to outlive the object, and two
// MemoryFiles made on one string see each other's writes at once.
class MemoryFile final : public platform::File {
 public:
  explicit MemoryFile(std::string* bytes) : bytes_(bytes) {}
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t n, std::size_t* got) override {
    *got = 0;
    // Reading at or past the end is a success with nothing read, so a caller notices the end by
    // *got and not by the result. A read across the end is cut short: 32 bytes asked at offset 90
    // of a 100-byte file give 10.
    if (offset >= bytes_->size()) return true;
    *got = static_cast<std::size_t>(std::min<std::uint64_t>(n, bytes_->size() - offset));
    std::memcpy(buffer, bytes_->data() + offset, *got);
    return true;
  }
  bool WriteAt(std::uint64_t offset, const void* data, std::size_t n) override {
    if (offset + n > kMaxSize) return false;
    // A write past the end first grows the file, and the gap between the old end and the offset
    // reads as zeros.
    if (bytes_->size() < offset + n) bytes_->resize(static_cast<std::size_t>(offset + n), '\0');
    std::memcpy(bytes_->data() + offset, data, n);
    return true;
  }
  bool Size(std::uint64_t* size) override {
    *size = bytes_->size();
    return true;
  }
  // Also lengthens: a size above the present one appends zero bytes.
  bool Truncate(std::uint64_t size) override {
    if (size > kMaxSize) return false;
    bytes_->resize(static_cast<std::size_t>(size), '\0');
    return true;
  }
  bool Flush() override { return true; }
  bool LockRange(std::uint64_t, std::uint64_t) override { return true; }
  bool UnlockRange(std::uint64_t, std::uint64_t) override { return true; }

  // 64 MiB, 67108864 bytes, so that a huge offset or size taken from an input is refused and not
  // allocated.
  static constexpr std::uint64_t kMaxSize = 64 << 20;

 private:
  std::string* bytes_;
};

class MemoryOs final : public platform::Os {
 public:
  // Path to contents. The map keeps an entry's address when others are added, which the pointers
  // inside open MemoryFiles rely on; removing a path ends the string they point to.
  std::map<std::string, std::string> files;

  std::unique_ptr<platform::File> OpenFile(const std::string& path, platform::OpenMode mode, platform::Share,
                                           std::string* why) override {
    auto it = files.find(path);
    // Creating empties a file that is already there, also for those who hold it open. The other
    // modes are treated alike and need an existing entry; the share mode is ignored.
    if (mode == platform::OpenMode::kCreate) {
      files[path].clear();
      return std::make_unique<MemoryFile>(&files[path]);
    }
    if (it == files.end()) {
      if (why) *why = "no such file";
      return nullptr;
    }
    return std::make_unique<MemoryFile>(&it->second);
  }
  bool GetAttributes(const std::string& path, platform::FileAttributes* out) override {
    auto it = files.find(path);
    if (it == files.end()) return false;
    *out = {};
    out->size = it->second.size();
    return true;
  }
  bool Copy(const std::string&, const std::string&, std::string* = nullptr) override { return false; }
  bool Rename(const std::string&, const std::string&, std::string* = nullptr) override { return false; }
  bool RemoveFile(const std::string& path, std::string* = nullptr) override { return files.erase(path) == 1; }
  bool CreateDir(const std::string&, std::string* = nullptr) override { return false; }
  // Succeeds, unlike the other folder calls: nothing here waits to reach a disk.
  bool SyncDir(const std::string&, std::string* = nullptr) override { return true; }
  bool ListDirectory(const std::string&, std::vector<platform::DirEntry>*) override { return false; }
  bool GetFileVersion(const std::string&, platform::FileVersion*) override { return false; }
  std::string ShortPath(const std::string& path) override { return path; }
  bool IniSectionKeys(const std::string&, const std::string&, std::vector<std::string>*) override { return false; }
  bool RegistryCreateKey(const std::string&) override { return false; }
  platform::RegRead RegistryReadText(const std::string&, const std::string&, std::string*) override {
    return platform::RegRead::kAbsent;
  }
  bool WriteTextFile(const std::string&, const std::string&) override { return false; }
  platform::CalendarDate Today() override { return {2024, 7, 28}; }
};

}  // namespace tabmend::fuzz
