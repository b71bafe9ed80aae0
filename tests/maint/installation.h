// A throw-away installation for the maintenance entries: server, install and
// data folders in a temporary directory, the registry pointing at them, a
// parameter block with room for variables, and a seam that records the paths
// it is asked about and can give chosen folders a short (8.3) alias.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "context/call.h"
#include "host/frame.h"
#include "context/module_state.h"
#include "support/temp_dir.h"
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

class Installation {
 public:
  Installation();

  TempDir root;
  TestOs test_os;
  RecordingOs os{test_os};
  context::ModuleState state;

  // Native paths of the three recorded folders: root/server, root/install,
  // root/server/data.
  std::string server() const { return root.at("server"); }
  std::string install() const { return root.at("install"); }
  std::string data() const { return root.at("server/data"); }
  // The same in Windows form with the trailing "\", as the entries see them.
  std::string win(const std::string& native) const;

  // Runs an entry through the frame; the answer is 0 or -1.
  std::int32_t Run(const host::EntryRules& rules);
  // The value of "%TABMEND_ERR%" in the parameter block, or nothing.
  const char* ErrorVariable() const;

 private:
  static constexpr int kSlots = 8;
  static constexpr int kNameSize = 64;
  static constexpr int kValueSize = 4096;
  std::vector<char> names_;
  std::vector<char> values_;
  host::HostParams params_{};
};

}  // namespace tabmend::testing
