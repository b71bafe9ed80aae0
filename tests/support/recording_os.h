// A seam that forwards to a TestOs, keeps every path it is asked about and
// can give chosen folders a short (8.3) alias.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/test_os.h"

namespace tabmend::testing {

// Forwards to a TestOs. ShortPath answers an alias for paths below a folder
// given to Alias(); every path handed to a file or directory operation is
// kept in touched().
class RecordingOs final : public platform::Os {
 public:
  explicit RecordingOs(TestOs& inner) : inner_(inner) {}

  // Paths below `long_folder` (Windows form, ending in "\") get `short_folder`
  // in its place from ShortPath.
  void Alias(const std::string& long_folder, const std::string& short_folder) {
    aliases_[long_folder] = short_folder;
  }
  const std::vector<std::string>& touched() const { return touched_; }

  std::unique_ptr<platform::File> OpenFile(const std::string& path, platform::OpenMode mode,
                                           platform::Share share, std::string* error) override {
    touched_.push_back(path);
    return inner_.OpenFile(path, mode, share, error);
  }
  bool GetAttributes(const std::string& path, platform::FileAttributes* out) override {
    touched_.push_back(path);
    return inner_.GetAttributes(path, out);
  }
  bool Copy(const std::string& from, const std::string& to) override {
    touched_.push_back(from);
    touched_.push_back(to);
    return inner_.Copy(from, to);
  }
  bool Rename(const std::string& from, const std::string& to) override {
    touched_.push_back(from);
    touched_.push_back(to);
    return inner_.Rename(from, to);
  }
  bool RemoveFile(const std::string& path) override {
    touched_.push_back(path);
    return inner_.RemoveFile(path);
  }
  bool CreateDir(const std::string& path) override {
    touched_.push_back(path);
    return inner_.CreateDir(path);
  }
  bool ListDirectory(const std::string& path, std::vector<platform::DirEntry>* out) override {
    touched_.push_back(path);
    return inner_.ListDirectory(path, out);
  }
  bool GetFileVersion(const std::string& path, platform::FileVersion* out) override {
    return inner_.GetFileVersion(path, out);
  }
  std::string ShortPath(const std::string& path) override {
    std::string answer = inner_.ShortPath(path);
    if (answer.empty()) return answer;
    for (const auto& [from, to] : aliases_) {
      if (answer.compare(0, from.size(), from) == 0) return to + answer.substr(from.size());
    }
    return answer;
  }
  bool IniSectionKeys(const std::string& path, const std::string& section,
                      std::vector<std::string>* keys) override {
    touched_.push_back(path);
    return inner_.IniSectionKeys(path, section, keys);
  }
  bool RegistryCreateKey(const std::string& key) override { return inner_.RegistryCreateKey(key); }
  platform::RegRead RegistryReadText(const std::string& key, const std::string& value_name,
                                     std::string* text) override {
    return inner_.RegistryReadText(key, value_name, text);
  }
  bool WriteTextFile(const std::string& path, const std::string& text) override {
    touched_.push_back(path);
    return inner_.WriteTextFile(path, text);
  }

 private:
  TestOs& inner_;
  std::map<std::string, std::string> aliases_;
  std::vector<std::string> touched_;
};

}  // namespace tabmend::testing
