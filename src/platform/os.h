// The operating-system seam. Every byte that reaches a disk, every registry
// read and every directory listing goes through an `Os`, so that tests can
// run on a fake or make any single operation fail on purpose.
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

  // Null on failure; `error` (optional) receives the system's reason.
  virtual std::unique_ptr<File> OpenFile(const std::string& path, OpenMode mode, Share share,
                                         std::string* error) = 0;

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
  virtual bool Copy(const std::string& from, const std::string& to) = 0;
  // Renames a file or directory; fails when the target exists.
  virtual bool Rename(const std::string& from, const std::string& to) = 0;
  virtual bool RemoveFile(const std::string& path) = 0;
  // Creates one directory; its parent must exist.
  virtual bool CreateDir(const std::string& path) = 0;
  // Entries of a directory, without ".", ".." and entries that are hidden or
  // system. Order is the file system's.
  virtual bool ListDirectory(const std::string& path, std::vector<DirEntry>* out) = 0;

  // Makes the bytes of the file at `path` durable: once it answers true, a
  // power loss keeps them (fdatasync, FlushFileBuffers). The default opens
  // the file and flushes that handle.
  virtual bool FlushFile(const std::string& path);
  // Makes the entries of a folder durable (files created, renamed or removed
  // in it) where the platform needs a call of its own for that: fsync of the
  // folder on POSIX; nothing on Windows, whose renames write through. The
  // default does nothing.
  virtual bool SyncDir(const std::string& path);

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
};

// The real operating system: Win32 on Windows, POSIX elsewhere. Lives as long
// as the process.
Os& SystemOs();

}  // namespace tabmend::platform
