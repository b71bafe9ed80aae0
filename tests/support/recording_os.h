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
class RecordingOs final : public platform::OsWrapper {
 public:
  explicit RecordingOs(TestOs& inner) : OsWrapper(&inner) {}

  // Paths below `long_folder` (Windows form, ending in "\") get `short_folder`
  // in its place from ShortPath.
  void Alias(const std::string& long_folder, const std::string& short_folder) {
    aliases_[long_folder] = short_folder;
  }
  const std::vector<std::string>& touched() const { return touched_; }

  std::unique_ptr<platform::File> OpenFile(const std::string& path, platform::OpenMode mode,
                                           platform::Share share, std::string* why) override {
    touched_.push_back(path);
    return OsWrapper::OpenFile(path, mode, share, why);
  }
  bool GetAttributes(const std::string& path, platform::FileAttributes* out) override {
    touched_.push_back(path);
    return OsWrapper::GetAttributes(path, out);
  }
  bool Copy(const std::string& from, const std::string& to, std::string* why = nullptr) override {
    touched_.push_back(from);
    touched_.push_back(to);
    return OsWrapper::Copy(from, to, why);
  }
  bool Rename(const std::string& from, const std::string& to,
              std::string* why = nullptr) override {
    touched_.push_back(from);
    touched_.push_back(to);
    return OsWrapper::Rename(from, to, why);
  }
  bool RemoveFile(const std::string& path, std::string* why = nullptr) override {
    touched_.push_back(path);
    return OsWrapper::RemoveFile(path, why);
  }
  bool CreateDir(const std::string& path, std::string* why = nullptr) override {
    touched_.push_back(path);
    return OsWrapper::CreateDir(path, why);
  }
  bool SyncDir(const std::string& path, std::string* why = nullptr) override {
    touched_.push_back(path);
    return OsWrapper::SyncDir(path, why);
  }
  bool ListDirectory(const std::string& path, std::vector<platform::DirEntry>* out) override {
    touched_.push_back(path);
    return OsWrapper::ListDirectory(path, out);
  }
  std::string ShortPath(const std::string& path) override {
    std::string answer = OsWrapper::ShortPath(path);
    if (answer.empty()) return answer;
    for (const auto& [from, to] : aliases_) {
      if (answer.compare(0, from.size(), from) == 0) return to + answer.substr(from.size());
    }
    return answer;
  }
  bool IniSectionKeys(const std::string& path, const std::string& section,
                      std::vector<std::string>* keys) override {
    touched_.push_back(path);
    return OsWrapper::IniSectionKeys(path, section, keys);
  }
  bool WriteTextFile(const std::string& path, const std::string& text) override {
    touched_.push_back(path);
    return OsWrapper::WriteTextFile(path, text);
  }

 private:
  std::map<std::string, std::string> aliases_;
  std::vector<std::string> touched_;
};

}  // namespace tabmend::testing
