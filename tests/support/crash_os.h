// A seam that loses power at a chosen file operation, for showing that a
// run cut off anywhere leaves what the next run can finish.
//
// The model of the disk:
//  - File contents are durable only once flushed (File::Flush, as the seam
//    states it: fdatasync, FlushFileBuffers).
//  - Folder entries (a file created, renamed or removed, a new folder), in
//    one of two models:
//      kOrdered: durable at once and in order, as on a file system that
//        journals its metadata in order (NTFS, ext4 with data=ordered);
//      kSyncedOnly: durable only once Os::SyncDir of the folder (of both
//        folders, for a rename) returned, as POSIX promises; at the power
//        loss the unsynced changes of the folder(s) changed last are kept
//        and every other unsynced change is undone, newest first (folders
//        reach the disk in any order; this is the order that hurts most:
//        a later step kept while an earlier one elsewhere is lost).
//    A rename carries the durable content of its source along; a created or
//    truncated file (OpenFile kCreate, Copy, WriteTextFile) is durable with
//    no bytes until it is flushed; a file put back by an undone removal has
//    its durable content.
//  - A file that exists when the seam is made counts as flushed.
// "Operation" means a call that changes the disk or makes it durable:
// OpenFile with kCreate, File::WriteAt, Truncate and Flush, Copy, Rename,
// RemoveFile, CreateDir, WriteTextFile, SyncDir. Operation n runs, and then
// the power goes: every file that was changed since its last flush is put
// back to its durable content, and every later call of the seam or of a file
// opened through it fails. Reads are no operations. Flushes and folder syncs
// are not passed on: the model, not the disk, keeps what is durable (and the
// runs stay fast).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/os_wrapper.h"

namespace tabmend::testing {

class CrashOs final : public platform::OsWrapper {
 public:
  enum class Folders { kOrdered, kSyncedOnly };

  // `inner` does the work (and answers the registry); `crash_at` is the
  // operation (from 1) after which the power goes, 0 for never.
  CrashOs(platform::Os& inner, int crash_at, Folders folders = Folders::kOrdered);

  // Operations so far.
  int operations() const { return operations_; }
  bool crashed() const { return crashed_; }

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
  bool WriteTextFile(const std::string& path, const std::string& text) override;
  bool GetFileVersion(const std::string& path, platform::FileVersion* out) override;
  std::string ShortPath(const std::string& path) override;
  bool IniSectionKeys(const std::string& path, const std::string& section,
                      std::vector<std::string>* keys) override;
  platform::RegRead RegistryReadText(const std::string& key, const std::string& value_name,
                                     std::string* text) override;

  // For the files opened through the seam.
  bool Alive() const { return !crashed_; }
  // Counts one operation after it ran; the power goes when it is the chosen one.
  void Done();
  // Remembers the current bytes of `path` as durable unless it is tracked.
  void Track(const std::string& path);
  // The current bytes of `path` are durable now.
  void Flushed(const std::string& path);

 private:
  // A change of folder entries that a sync has not made durable yet.
  struct Pending {
    enum Kind { kCreate, kRemove, kRename, kMakeDir } kind;
    std::string path;     // native: the file or folder; a rename's target
    std::string from;     // a rename's source
    std::string content;  // a removed file's durable content
    std::vector<std::string> folders;  // native folders still to be synced
  };

  void Created(const std::string& path, bool existed);
  void Note(Pending change);
  void PowerLoss();
  void UndoUnsynced();

  int crash_at_;
  Folders folders_;
  std::vector<Pending> pending_;
  int operations_ = 0;
  bool crashed_ = false;
  // Durable content of every file changed since the seam was made, by
  // native path.
  std::map<std::string, std::string> durable_;
};

}  // namespace tabmend::testing
