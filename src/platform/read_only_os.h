// A seam that can only look: it passes every read to another seam and
// refuses everything that would change a file, a folder or the registry.
// Work that promises to leave an installation as it found it runs over one,
// so that no code path below it can break the promise.
#pragma once

#include "platform/os_wrapper.h"

namespace tabmend::platform {

class ReadOnlyOs final : public OsWrapper {
 public:
  explicit ReadOnlyOs(Os* base) : OsWrapper(base) {}

  // Files open for reading only; a request to write or create fails, and
  // the engine then opens the file to be read. The files answer writes,
  // cuts and flushes as refused or done and take no locks, which the
  // application would see.
  std::unique_ptr<File> OpenFile(const std::string& path, OpenMode mode, Share share,
                                 std::string* why) override;
  bool Copy(const std::string& from, const std::string& to, std::string* why = nullptr) override;
  bool Rename(const std::string& from, const std::string& to, std::string* why = nullptr) override;
  bool RemoveFile(const std::string& path, std::string* why = nullptr) override;
  bool CreateDir(const std::string& path, std::string* why = nullptr) override;
  bool RegistryCreateKey(const std::string& key) override;
  bool WriteTextFile(const std::string& path, const std::string& text) override;
};

}  // namespace tabmend::platform
