// A seam for tests: the real file system underneath, a registry given as the
// text of an export file, and a switch that makes one chosen operation fail.
#pragma once

#include <functional>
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
  kRegistryCreateKey, kRegistryReadText, kWriteTextFile, kFlushFile, kSyncDir,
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
  // The same, counting only calls on a path that `on` accepts (for byte
  // operations, the path the file was opened with).
  void FailNth(Op op, int nth, std::function<bool(const std::string& path)> on);
  // Calls of `op` since construction (since FailNth, for an armed `op`).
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
  bool FlushFile(const std::string& path) override;
  bool SyncDir(const std::string& path) override;

  // True when this call of `op` (on `path`) is the one chosen to fail.
  bool Hit(Op op, const std::string& path = {});

 private:
  platform::Os& real_;
  platform::RegistryFile registry_;
  std::map<Op, int> calls_;
  std::map<Op, int> fail_at_;
  std::map<Op, std::function<bool(const std::string&)>> fail_on_;
};

}  // namespace tabmend::testing
