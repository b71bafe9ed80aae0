// A seam that can only look: it passes every read to another seam and
// refuses everything that would change a file, a folder or the registry.
// Work that promises to leave an installation as it found it runs over one,
// so that no code path below it can break the promise.
#pragma once

#include "platform/os.h"

namespace tabmend::platform {

class ReadOnlyOs final : public Os {
 public:
  explicit ReadOnlyOs(Os& inner) : inner_(inner) {}

  // Files open for reading only; a request to write or create fails, and
  // the engine then opens the file to be read.
  std::unique_ptr<File> OpenFile(const std::string& path, OpenMode mode, Share share,
                                 std::string* error) override;
  bool GetAttributes(const std::string& path, FileAttributes* out) override {
    return inner_.GetAttributes(path, out);
  }
  bool Copy(const std::string& from, const std::string& to) override;
  bool Rename(const std::string& from, const std::string& to) override;
  bool RemoveFile(const std::string& path) override;
  bool CreateDir(const std::string& path) override;
  bool ListDirectory(const std::string& path, std::vector<DirEntry>* out) override {
    return inner_.ListDirectory(path, out);
  }
  bool GetFileVersion(const std::string& path, FileVersion* out) override {
    return inner_.GetFileVersion(path, out);
  }
  std::string ShortPath(const std::string& path) override { return inner_.ShortPath(path); }
  bool IniSectionKeys(const std::string& path, const std::string& section,
                      std::vector<std::string>* keys) override {
    return inner_.IniSectionKeys(path, section, keys);
  }
  bool RegistryCreateKey(const std::string& key) override;
  RegRead RegistryReadText(const std::string& key, const std::string& value_name,
                           std::string* text) override {
    return inner_.RegistryReadText(key, value_name, text);
  }
  bool WriteTextFile(const std::string& path, const std::string& text) override;

 private:
  Os& inner_;
};

}  // namespace tabmend::platform
