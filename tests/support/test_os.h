// A seam for tests: the real file system underneath, a registry given as the
// text of an export file, and a switch that makes one chosen operation fail.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/os.h"
#include "platform/registry_file.h"

namespace tabmend::testing {

// The operations of the seam that can be made to fail.
enum class Op {
  kOpenFile, kRead, kWrite, kTruncate, kGetAttributes, kCopy, kRename, kRemoveFile,
  kCreateDir, kListDirectory, kGetFileVersion, kShortPath, kIniSectionKeys,
  kRegistryCreateKey, kRegistryReadText, kWriteTextFile,
};

class TestOs final : public platform::Os {
 public:
  TestOs();

  // Registry from the text of an export file; the default is empty.
  void SetRegistry(const std::string& export_text);
  // A registry holding the three directory values (an empty text leaves that
  // value out).
  void SetDirectories(const std::string& server, const std::string& install,
                      const std::string& data);
  // Makes the `nth` call (from 1) of `op` from now on fail; 0 disarms.
  void FailNth(Op op, int nth);
  // Calls of `op` since construction.
  int Calls(Op op) const;

  std::unique_ptr<platform::File> OpenFile(const std::string& path, platform::OpenMode mode,
                                           platform::Share share, std::string* error) override;
  bool GetAttributes(const std::string& path, platform::FileAttributes* out) override;
  bool Copy(const std::string& from, const std::string& to) override;
  bool Rename(const std::string& from, const std::string& to) override;
  bool RemoveFile(const std::string& path) override;
  bool CreateDir(const std::string& path) override;
  bool ListDirectory(const std::string& path, std::vector<platform::DirEntry>* out) override;
  bool GetFileVersion(const std::string& path, platform::FileVersion* out) override;
  std::string ShortPath(const std::string& path) override;
  bool IniSectionKeys(const std::string& path, const std::string& section,
                      std::vector<std::string>* keys) override;
  bool RegistryCreateKey(const std::string& key) override;
  platform::RegRead RegistryReadText(const std::string& key, const std::string& value_name,
                                     std::string* text) override;
  bool WriteTextFile(const std::string& path, const std::string& text) override;

  // True when this call of `op` is the one chosen to fail.
  bool Hit(Op op);

 private:
  platform::Os& real_;
  platform::RegistryFile registry_;
  std::map<Op, int> calls_;
  std::map<Op, int> fail_at_;
};

}  // namespace tabmend::testing
