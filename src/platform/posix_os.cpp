// The seam on POSIX systems. The registry is the export file named by the
// environment variable TABMEND_REGISTRY (read-only; none means empty).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/ini_file.h"
#include "platform/pe_version.h"
#include "platform/os.h"
#include "platform/posix_paths.h"
#include "platform/registry_file.h"

namespace tabmend::platform {

namespace {

// Answers false with the system's text for `code` in `why` (optional).
bool Fail(std::string* why, int code) {
  if (why) *why = std::strerror(code);
  return false;
}

// Owns the descriptor and closes it on destruction. Reads and writes pass their offset to the
// system, so no call depends on a position left by an earlier one.
class PosixFile final : public File {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { ::close(fd_); }

  // pread may return fewer bytes than asked for, so the loop goes on until `n` bytes are in or a
  // read of 0 marks the end of the file. `*got` is set only on success.
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t n, std::size_t* got) override {
    std::size_t done = 0;
    auto* p = static_cast<char*>(buffer);
    while (done < n) {
      ssize_t r = ::pread(fd_, p + done, n - done, static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (r == 0) break;
      done += static_cast<std::size_t>(r);
    }
    *got = done;
    return true;
  }

  // Continues after a short write from the first byte not yet written. On false, some of the
  // leading bytes may already be in the file.
  bool WriteAt(std::uint64_t offset, const void* data, std::size_t n) override {
    std::size_t done = 0;
    const auto* p = static_cast<const char*>(data);
    while (done < n) {
      ssize_t r = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      done += static_cast<std::size_t>(r);
    }
    return true;
  }

  bool Size(std::uint64_t* size) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return false;
    *size = static_cast<std::uint64_t>(st.st_size);
    return true;
  }

  bool Truncate(std::uint64_t size) override {
    return ::ftruncate(fd_, static_cast<off_t>(size)) == 0;
  }

  bool Flush() override {
    // A signal can interrupt the sync before it is complete, so EINTR means ask again, not
    // failure.
    while (::fdatasync(fd_) != 0) {
      if (errno != EINTR) return false;
    }
    return true;
  }

  bool LockRange(std::uint64_t offset, std::uint64_t length) override {
    return Lock(F_WRLCK, offset, length);
  }
  bool UnlockRange(std::uint64_t offset, std::uint64_t length) override {
    return Lock(F_UNLCK, offset, length);
  }

 private:
  // Takes or releases a write lock without waiting. Offsets count from the start of the file, and
  // the system reads a length of 0 as "to the end of the file, however far it grows".
  bool Lock(short type, std::uint64_t offset, std::uint64_t length) {
    struct flock fl;
    // Open-file-description locks require l_pid to be 0, which this clearing provides.
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
#ifdef F_OFD_SETLK
    // Per open file, so that two opens in one process exclude each other.
    return ::fcntl(fd_, F_OFD_SETLK, &fl) == 0;
#else
    return ::fcntl(fd_, F_SETLK, &fl) == 0;
#endif
  }

  int fd_;
};

// Maps each path to a native one and asks the system directly. The only state kept between calls
// is the parsed registry, which is replaced at each registry call.
class PosixOs final : public Os {
 public:
  std::unique_ptr<File> OpenFile(const std::string& path, OpenMode mode, Share /*share*/,
                                 std::string* why) override {
    int flags = O_CLOEXEC;
    switch (mode) {
      case OpenMode::kRead: flags |= O_RDONLY; break;
      case OpenMode::kReadWrite: flags |= O_RDWR; break;
      case OpenMode::kCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    }
    const std::string native = NativePath(path);
    struct stat st;
    // Opening a directory read-only would succeed on POSIX and fail only at the first read, so
    // directories are refused here.
    if (::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      if (why) *why = "is a directory";
      return nullptr;
    }
    int fd = ::open(native.c_str(), flags, 0666);
    if (fd < 0) {
      Fail(why, errno);
      return nullptr;
    }
    return std::make_unique<PosixFile>(fd);
  }

  bool GetAttributes(const std::string& path, FileAttributes* out) override {
    const std::string native = NativePath(path);
    struct stat st;
    // stat follows symbolic links: a link is described by its target, and a dangling one counts as
    // absent.
    if (::stat(native.c_str(), &st) != 0) return false;
    out->directory = S_ISDIR(st.st_mode);
    std::size_t slash = native.find_last_of('/');
    std::string base = slash == std::string::npos ? native : native.substr(slash + 1);
    // POSIX has no hidden attribute, so a leading dot stands in for it. A path ending in "/"
    // leaves an empty base name and is not hidden.
    out->hidden = !base.empty() && base[0] == '.' && base != "." && base != "..";
    out->system = false;
    out->read_only = ::access(native.c_str(), W_OK) != 0;
    out->size = static_cast<std::uint64_t>(st.st_size);
    return true;
  }

  bool Copy(const std::string& from, const std::string& to, std::string* why = nullptr) override {
    int in = ::open(NativePath(from).c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return Fail(why, errno);
    struct stat st;
    // The source is examined before the target is opened, because O_TRUNC would already have
    // emptied the target. If `code` is set here, the target stays untouched.
    int code = ::fstat(in, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    const int out_flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
    int out = code != 0 ? -1 : ::open(NativePath(to).c_str(), out_flags, 0666);
    if (out < 0) {
      // errno is saved before close, which may overwrite it. A `code` already set came from the
      // source and is kept.
      if (code == 0) code = errno;
      ::close(in);
      return Fail(why, code);
    }
    char buf[1 << 16];
    for (;;) {
      ssize_t r = ::read(in, buf, sizeof buf);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) { code = errno; break; }
      if (r == 0) break;
      ssize_t off = 0;
      // write may take only part of the buffer. With 65536 bytes read and 40000 written, the next
      // round sends the remaining 25536.
      while (off < r) {
        ssize_t w = ::write(out, buf + off, static_cast<std::size_t>(r - off));
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) { code = errno; break; }
        off += w;
      }
      if (code != 0) break;
    }
    ::close(in);
    // Some file systems report a delayed write error only at close, so its result counts too,
    // unless an earlier error is already held. After a failure in the loop the target may hold
    // part of the data.
    if (::close(out) != 0 && code == 0) code = errno;
    return code == 0 || Fail(why, code);
  }

  bool Rename(const std::string& from, const std::string& to,
              std::string* why = nullptr) override {
    const std::string target = NativePath(to);
    struct stat st;
    // lstat does not follow links, so even a dangling link at the target counts as existing.
    // Without this test, rename would silently replace a file there.
    if (::lstat(target.c_str(), &st) == 0) return Fail(why, EEXIST);  // as Windows: no replacing
    return ::rename(NativePath(from).c_str(), target.c_str()) == 0 || Fail(why, errno);
  }

  bool RemoveFile(const std::string& path, std::string* why = nullptr) override {
    const std::string native = NativePath(path);
    struct stat st;
    // lstat looks at the entry itself: a symbolic link to a directory is not taken for a
    // directory, and unlink removes the link, not what it points to.
    if (::lstat(native.c_str(), &st) != 0) return Fail(why, errno);
    if (S_ISDIR(st.st_mode)) return Fail(why, EISDIR);
    return ::unlink(native.c_str()) == 0 || Fail(why, errno);
  }

  bool CreateDir(const std::string& path, std::string* why = nullptr) override {
    return ::mkdir(NativePath(path).c_str(), 0777) == 0 || Fail(why, errno);
  }

  bool SyncDir(const std::string& path, std::string* why = nullptr) override {
    // O_DIRECTORY makes the open fail when the path names something other than a directory.
    int fd = ::open(NativePath(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Fail(why, errno);
    int code = 0;
    while (::fsync(fd) != 0) {
      if (errno != EINTR) {
        code = errno;
        break;
      }
    }
    ::close(fd);
    return code == 0 || Fail(why, code);
  }

  bool ListDirectory(const std::string& path, std::vector<DirEntry>* out) override {
    // Cleared first, so a directory that cannot be opened leaves an empty list, not old entries.
    out->clear();
    const std::string native = NativePath(path);
    DIR* d = ::opendir(native.c_str());
    if (d == nullptr) return false;
    std::string base = native;
    if (!base.empty() && base.back() != '/') base += '/';
    while (dirent* e = ::readdir(d)) {
      if (e->d_name[0] == '.') continue;  // ".", ".." and hidden entries
      struct stat st;
      // Entries that cannot be queried, such as dangling links or files removed since readdir, are
      // left out without failing the listing.
      if (::stat((base + e->d_name).c_str(), &st) != 0) continue;
      out->push_back({e->d_name, S_ISDIR(st.st_mode)});
    }
    ::closedir(d);
    return true;
  }

  bool GetFileVersion(const std::string& path, FileVersion* out) override {
    std::unique_ptr<File> file = OpenFile(path, OpenMode::kRead, Share::kAll, nullptr);
    if (!file) return false;
    ReadExact read = [&file](std::uint64_t offset, void* buffer, std::size_t n) {
      std::size_t got = 0;
      // ReadAt succeeds with fewer bytes at the end of the file; ReadExact must not, so a short
      // count becomes false.
      return file->ReadAt(offset, buffer, n, &got) && got == n;
    };
    return ReadPeFileVersion(read, out);
  }

  std::string ShortPath(const std::string& path) override {
    return Exists(path) ? path : std::string();
  }

  bool IniSectionKeys(const std::string& path, const std::string& section,
                      std::vector<std::string>* keys) override {
    return ReadIniSectionKeys(*this, path, section, keys);
  }

  // Creates nothing: the answer is whether the registry can be loaded, and an unset variable
  // counts as loaded.
  bool RegistryCreateKey(const std::string& /*key*/) override {
    std::string ignored;
    return LoadRegistry(&ignored);
  }

  RegRead RegistryReadText(const std::string& key, const std::string& value_name,
                           std::string* text) override {
    std::string error;
    // An export that cannot be loaded is a fault, kept apart from a value that is absent.
    if (!LoadRegistry(&error)) return RegRead::kFault;
    return registry_.ReadText(key, value_name, text);
  }

  bool WriteTextFile(const std::string& path, const std::string& text) override {
    std::unique_ptr<File> f = OpenFile(path, OpenMode::kCreate, Share::kExclusive, nullptr);
    return f && f->WriteAt(0, text.data(), text.size());
  }

  CalendarDate Today() override {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    ::localtime_r(&now, &parts);
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become year 2024, month 1.
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday};
  }

 private:
  // Read anew on every use: the registry is external state that may change
  // between calls.
  bool LoadRegistry(std::string* error) {
    // Starts from a fresh object, so nothing from an earlier load remains when this one fails.
    registry_ = RegistryFile();
    const char* name = std::getenv("TABMEND_REGISTRY");
    if (name == nullptr || *name == '\0') {
      std::string none;
      // A text of just the header line gives a registry without keys.
      registry_.Parse("REGEDIT4\n", &none);
      return true;
    }
    int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      *error = std::string("cannot read registry file: ") + std::strerror(errno);
      return false;
    }
    std::string bytes;
    char buf[4096];
    ssize_t r;
    while ((r = ::read(fd, buf, sizeof buf)) > 0) {
      bytes.append(buf, static_cast<std::size_t>(r));
      // Tested after each block of up to 4096 bytes, so memory stays bounded at little more than
      // 16 MiB whatever the size of the file.
      if (bytes.size() > (16u << 20)) {
        ::close(fd);
        *error = "registry file too large";
        return false;
      }
    }
    ::close(fd);
    return registry_.Parse(bytes, error);
  }

  RegistryFile registry_;
};

}  // namespace

Os& SystemOs() {
  // Built at the first call; C++ guarantees that this happens once even when threads race to it.
  static PosixOs os;
  return os;
}

}  // namespace tabmend::platform
