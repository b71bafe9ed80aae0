// A seam for tests: the real file system underneath, a registry given as the
// text of an export file, a clock that can be stopped at a chosen day, and
// switches that make chosen operations fail.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/os.h"
#include "platform/os_wrapper.h"
#include "platform/registry_file.h"

namespace tabmend::testing {

// The operations of the seam that can be made to fail.
enum class Op {
  kOpenFile, kRead, kWrite, kTruncate, kGetAttributes, kCopy, kRename, kRemoveFile,
  kCreateDir, kListDirectory, kGetFileVersion, kShortPath, kIniSectionKeys,
  kRegistryCreateKey, kRegistryReadText, kWriteTextFile,
  kFlush, kSize, kLockRange, kUnlockRange, kSyncDir,
};

class TestOs final : public platform::OsWrapper {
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
  // operations, the path the file was opened with; for Copy and Rename, the
  // target); Calls(op) then counts those alone.
  void FailNth(Op op, int nth, std::function<bool(const std::string& path)> on);
  // Makes the next `count` calls of `op` fail with `why` as the system's
  // reason, as a file that another program holds for a moment does.
  void FailNext(Op op, int count, const std::string& why);
  // Today() answers `date` from now on instead of the real clock's day.
  void SetToday(const platform::CalendarDate& date);
  // Calls of `op` since construction.
  int Calls(Op op) const;

  std::unique_ptr<platform::File> OpenFile(const std::string& path, platform::OpenMode mode,
                                           platform::Share share, std::string* why) override;
  bool GetAttributes(const std::string& path, platform::FileAttributes* out) override;
  bool Copy(const std::string& from, const std::string& to, std::string* why = nullptr) override;
  bool Rename(const std::string& from, const std::string& to,
              std::string* why = nullptr) override;
  bool RemoveFile(const std::string& path, std::string* why = nullptr) override;
  bool CreateDir(const std::string& path, std::string* why = nullptr) override;
  bool SyncDir(const std::string& path, std::string* why = nullptr) override;
  bool ListDirectory(const std::string& path, std::vector<platform::DirEntry>* out) override;
  bool GetFileVersion(const std::string& path, platform::FileVersion* out) override;
  std::string ShortPath(const std::string& path) override;
  bool IniSectionKeys(const std::string& path, const std::string& section,
                      std::vector<std::string>* keys) override;
  bool RegistryCreateKey(const std::string& key) override;
  platform::RegRead RegistryReadText(const std::string& key, const std::string& value_name,
                                     std::string* text) override;
  bool WriteTextFile(const std::string& path, const std::string& text) override;
  platform::CalendarDate Today() override;

  // True when this call of `op` is one chosen to fail.
  bool Hit(Op op);
  // Hit, and on a hit the reason of the failure in `why` (optional).
  bool Hit(Op op, std::string* why);
  // Hit for a call on `path`, as FailNth's filter sees it.
  bool HitOn(Op op, const std::string& path, std::string* why = nullptr);

 private:
  struct Run {
    int until = 0;  // calls up to this count fail
    std::string why;
  };

  platform::RegistryFile registry_;
  std::map<Op, int> calls_;
  std::map<Op, int> fail_at_;
  std::map<Op, std::function<bool(const std::string&)>> fail_on_;
  std::map<Op, Run> fail_run_;
  std::optional<platform::CalendarDate> today_;
};

}  // namespace tabmend::testing
