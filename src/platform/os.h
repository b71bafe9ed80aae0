// The operating-system seam. Every byte that reaches a disk, every registry
// read and every directory listing goes through an `Os`, so that tests can
// run on a fake or make any single operation fail on purpose; an OsWrapper
// (platform/os_wrapper.h) passes on every call it does not change.
//
// Paths are Windows-style texts ("C:\Q\DATA\bcclaim.dbf"), as the rest of the
// system builds them. The POSIX implementation maps them to its file system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tabmend::platform {

// A day of the calendar, as the local clock shows it.
struct CalendarDate {
  int year = 0;   // four digits
  int month = 0;  // 1-12
  int day = 0;    // 1-31
  friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

// An open file. Offsets are absolute; there is no file position.
class File {
 public:
  virtual ~File() = default;

  // Reads up to `n` bytes at `offset`; `*got` receives how many were read
  // (fewer only at end of file). False on an I/O error.
  virtual bool ReadAt(std::uint64_t offset, void* buffer, std::size_t n, std::size_t* got) = 0;
  // Writes all `n` bytes at `offset`, extending the file when needed.
  virtual bool WriteAt(std::uint64_t offset, const void* data, std::size_t n) = 0;
  virtual bool Size(std::uint64_t* size) = 0;
  // Sets the file's length; shortens or extends it.
  virtual bool Truncate(std::uint64_t size) = 0;
  // Pushes the file's data and size all the way to durable media before it
  // answers (fdatasync on POSIX, FlushFileBuffers on Windows), so that what
  // was written survives a crash or power loss. False when the system reports
  // a failure; how much reached the media is then unknown. It does not make
  // the file's name durable: see Os::SyncDir.
  virtual bool Flush() = 0;
  // Exclusive, non-blocking byte-range lock; false when another holder has it.
  virtual bool LockRange(std::uint64_t offset, std::uint64_t length) = 0;
  virtual bool UnlockRange(std::uint64_t offset, std::uint64_t length) = 0;
};

enum class OpenMode {
  kRead,       // existing file, read only
  kReadWrite,  // existing file, read and write
  kCreate,     // create or truncate, read and write
};

// What other openers of the same file may do while it is open (Windows share
// modes; POSIX has no mandatory equivalent and ignores it).
enum class Share {
  kAll,        // others may read and write
  kReadOnly,   // others may read
  kExclusive,  // nobody else
};

struct FileAttributes {
  bool directory = false;
  bool hidden = false;
  bool system = false;
  bool read_only = false;
  std::uint64_t size = 0;
};

struct DirEntry {
  std::string name;  // the entry's own name, not a path
  bool directory = false;
};

enum class RegRead {
  kText,       // a plain or expandable string; text is filled in
  kAbsent,     // the key or the value does not exist
  kOtherType,  // the value exists with a type other than text
  kFault,      // the registry could not be read
};

// The four parts of a file version: major, minor, release, build.
struct FileVersion {
  std::uint16_t part[4] = {0, 0, 0, 0};
};

class Os {
 public:
  virtual ~Os() = default;

  // The calls below that take `why` (optional) put the system's reason for a
  // failure there ("Permission denied"); on success they leave it alone. On
  // Windows, Copy, Rename, RemoveFile and OpenFile in kCreate mode retry a
  // failure because another program holds the file for a moment (a sharing
  // violation, as an indexing service or a virus scanner causes) a few times
  // before they answer it (platform/retry.h). Overrides repeat the defaults,
  // so that a call through a derived type means the same.

  // Null on failure.
  virtual std::unique_ptr<File> OpenFile(const std::string& path, OpenMode mode, Share share,
                                         std::string* why) = 0;

  // False when nothing is at `path` or it cannot be queried.
  virtual bool GetAttributes(const std::string& path, FileAttributes* out) = 0;
  bool Exists(const std::string& path) {
    FileAttributes a;
    return GetAttributes(path, &a);
  }
  bool IsFile(const std::string& path) {
    FileAttributes a;
    return GetAttributes(path, &a) && !a.directory;
  }

  // Named so that no <windows.h> macro (CopyFile, MoveFile, DeleteFile,
  // CreateDirectory) can rename them in one translation unit and not another.
  // Copies a file, replacing the target when it exists.
  virtual bool Copy(const std::string& from, const std::string& to,
                    std::string* why = nullptr) = 0;
  // Renames a file or directory; fails when the target exists.
  virtual bool Rename(const std::string& from, const std::string& to,
                      std::string* why = nullptr) = 0;
  virtual bool RemoveFile(const std::string& path, std::string* why = nullptr) = 0;
  // Creates one directory; its parent must exist.
  virtual bool CreateDir(const std::string& path, std::string* why = nullptr) = 0;
  // Makes the entries of the directory `path` durable: files created,
  // renamed or removed in it survive a crash once this answers true. Call it
  // after File::Flush of the files concerned. POSIX needs it (fsync of the
  // directory); on Windows the file system keeps its directories itself and
  // this succeeds without doing anything.
  virtual bool SyncDir(const std::string& path, std::string* why = nullptr) = 0;
  // Entries of a directory, without ".", ".." and entries that are hidden or
  // system. Order is the file system's.
  virtual bool ListDirectory(const std::string& path, std::vector<DirEntry>* out) = 0;

  // The fixed file version from an executable's version resource.
  virtual bool GetFileVersion(const std::string& path, FileVersion* out) = 0;
  // The short (8.3) form of an existing path, or the path itself where the
  // file system has no short names. Empty on failure.
  virtual std::string ShortPath(const std::string& path) = 0;
  // The key names of one section of an INI file, in file order.
  virtual bool IniSectionKeys(const std::string& path, const std::string& section,
                              std::vector<std::string>* keys) = 0;

  // Opens `key` below HKEY_CURRENT_USER with full access, creating it when it
  // does not exist. True when the key exists afterwards.
  virtual bool RegistryCreateKey(const std::string& key) = 0;
  // Reads a value of `key` below HKEY_CURRENT_USER.
  virtual RegRead RegistryReadText(const std::string& key, const std::string& value_name,
                                   std::string* text) = 0;

  // Writes `text` as the whole content of a file, replacing it.
  virtual bool WriteTextFile(const std::string& path, const std::string& text) = 0;

  // Today's date on the local clock, as tables and indexes record the day of
  // their last change.
  virtual CalendarDate Today() = 0;
};

// The real operating system: Win32 on Windows, POSIX elsewhere. Lives as long
// as the process.
Os& SystemOs();

}  // namespace tabmend::platform
