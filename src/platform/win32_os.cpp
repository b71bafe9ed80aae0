// The seam on Windows: the real Win32 API, ANSI entry points, as the
// installation's paths are 8-bit texts.
#include <windows.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/os.h"
#include "platform/retry.h"

namespace tabmend::platform {

namespace {

std::string ErrorText(DWORD code) {
  char buf[512];
  DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             code, 0, buf, sizeof buf, nullptr);
  while (n > 0 && (buf[n - 1] == '\r' || buf[n - 1] == '\n' || buf[n - 1] == ' ')) --n;
  return n > 0 ? std::string(buf, n) : "system error " + std::to_string(code);
}

// Whether a failure with `code` may pass by waiting: another program holds
// the file, or it is being deleted. A denial is for good when `target` (the
// file the call opens, writes or deletes; empty when none) is read-only or a
// folder.
bool Transient(DWORD code, const std::string& target) {
  if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) return true;
  if (code != ERROR_ACCESS_DENIED) return false;
  if (target.empty()) return true;
  DWORD attributes = ::GetFileAttributesA(target.c_str());
  return attributes == INVALID_FILE_ATTRIBUTES ||
         (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) == 0;
}

// For calls that another program's hold does not concern, or whose caller
// handles a refusal itself.
constexpr RetryPolicy kOnce{1, 0};

// Runs `call` (a Win32 call answering success, its reason in GetLastError)
// under `policy`; on failure `why` (optional) gets the last reason.
bool Retried(const std::function<bool()>& call, const std::string& target, std::string* why,
             const RetryPolicy& policy = {}) {
  DWORD code = 0;
  bool ok = RetryTransient(
      [&] {
        if (call()) return true;
        code = ::GetLastError();
        return false;
      },
      [&] { return Transient(code, target); },
      [](int milliseconds) { ::Sleep(static_cast<DWORD>(milliseconds)); }, policy);
  if (!ok && why) *why = ErrorText(code);
  return ok;
}

class Win32File final : public File {
 public:
  explicit Win32File(HANDLE h) : h_(h) {}
  ~Win32File() override { ::CloseHandle(h_); }

  // Positional reads and writes move the file pointer first rather than
  // pass an OVERLAPPED offset: Wine answers every call with an OVERLAPPED by
  // queueing a completion for the handle, a round trip to its server, where
  // a move of the pointer stays in the process (on Windows, one system call
  // either way). A Win32File is never used by two threads at once.
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t n, std::size_t* got) override {
    std::size_t done = 0;
    auto* p = static_cast<char*>(buffer);
    if (!Seek(offset)) return false;
    while (done < n) {
      DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(n - done, 1u << 30));
      DWORD r = 0;
      if (!::ReadFile(h_, p + done, chunk, &r, nullptr)) {
        if (::GetLastError() == ERROR_HANDLE_EOF) break;
        return false;
      }
      if (r == 0) break;
      done += r;
    }
    *got = done;
    return true;
  }

  bool WriteAt(std::uint64_t offset, const void* data, std::size_t n) override {
    std::size_t done = 0;
    const auto* p = static_cast<const char*>(data);
    if (!Seek(offset)) return false;
    while (done < n) {
      DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(n - done, 1u << 30));
      DWORD w = 0;
      if (!::WriteFile(h_, p + done, chunk, &w, nullptr) || w == 0) return false;
      done += w;
    }
    return true;
  }

  bool Size(std::uint64_t* size) override {
    LARGE_INTEGER li;
    if (!::GetFileSizeEx(h_, &li)) return false;
    *size = static_cast<std::uint64_t>(li.QuadPart);
    return true;
  }

  bool Truncate(std::uint64_t size) override { return Seek(size) && ::SetEndOfFile(h_); }

  bool Flush() override { return ::FlushFileBuffers(h_) != 0; }

  bool LockRange(std::uint64_t offset, std::uint64_t length) override {
    OVERLAPPED ov{};
    ov.Offset = static_cast<DWORD>(offset);
    ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return ::LockFileEx(h_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                        static_cast<DWORD>(length), static_cast<DWORD>(length >> 32), &ov) != 0;
  }

  bool UnlockRange(std::uint64_t offset, std::uint64_t length) override {
    OVERLAPPED ov{};
    ov.Offset = static_cast<DWORD>(offset);
    ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return ::UnlockFileEx(h_, 0, static_cast<DWORD>(length), static_cast<DWORD>(length >> 32),
                          &ov) != 0;
  }

 private:
  bool Seek(std::uint64_t offset) {
    LARGE_INTEGER li;
    li.QuadPart = static_cast<LONGLONG>(offset);
    return ::SetFilePointerEx(h_, li, nullptr, FILE_BEGIN) != 0;
  }

  HANDLE h_;
};

class Win32Os final : public Os {
 public:
  std::unique_ptr<File> OpenFile(const std::string& path, OpenMode mode, Share share,
                                 std::string* why) override {
    DWORD access = mode == OpenMode::kRead ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    DWORD disposition = mode == OpenMode::kCreate ? CREATE_ALWAYS : OPEN_EXISTING;
    DWORD share_mode = 0;
    switch (share) {
      case Share::kAll: share_mode = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
      case Share::kReadOnly: share_mode = FILE_SHARE_READ; break;
      case Share::kExclusive: share_mode = 0; break;
    }
    HANDLE h = INVALID_HANDLE_VALUE;
    auto open = [&] {
      h = ::CreateFileA(path.c_str(), access, share_mode, nullptr, disposition,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
      return h != INVALID_HANDLE_VALUE;
    };
    // An existing file is opened once: the engine reads a sharing violation
    // as another opener's share mode and picks its fallback itself, which a
    // wait before each refusal would only delay.
    if (!Retried(open, path, why, mode == OpenMode::kCreate ? RetryPolicy{} : kOnce)) {
      return nullptr;
    }
    return std::make_unique<Win32File>(h);
  }

  bool GetAttributes(const std::string& path, FileAttributes* out) override {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
    out->directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    out->hidden = (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
    out->system = (data.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM) != 0;
    out->read_only = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    out->size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
  }

  bool Copy(const std::string& from, const std::string& to, std::string* why = nullptr) override {
    return Retried([&] { return ::CopyFileA(from.c_str(), to.c_str(), FALSE) != 0; }, to, why);
  }

  bool Rename(const std::string& from, const std::string& to,
              std::string* why = nullptr) override {
    // Write-through: the rename is on disk when the call answers, as the
    // replacement's staged installs rely on.
    return Retried(
        [&] { return ::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0; },
        std::string(), why);
  }

  bool RemoveFile(const std::string& path, std::string* why = nullptr) override {
    return Retried([&] { return ::DeleteFileA(path.c_str()) != 0; }, path, why);
  }

  bool CreateDir(const std::string& path, std::string* why = nullptr) override {
    return Retried([&] { return ::CreateDirectoryA(path.c_str(), nullptr) != 0; }, path, why,
                   kOnce);
  }

  // NTFS logs its directory changes itself; there is nothing to flush.
  bool SyncDir(const std::string& /*path*/, std::string* /*why*/ = nullptr) override {
    return true;
  }

  bool ListDirectory(const std::string& path, std::vector<DirEntry>* out) override {
    out->clear();
    std::string pattern = path;
    if (!pattern.empty() && pattern.back() != '\\') pattern += '\\';
    pattern += "*.*";
    WIN32_FIND_DATAA fd;
    HANDLE h = ::FindFirstFileA(pattern.c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
      std::string name = fd.cFileName;
      if (name == "." || name == "..") continue;
      if (fd.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
      out->push_back({name, (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (::FindNextFileA(h, &fd));
    ::FindClose(h);
    return true;
  }

  bool GetFileVersion(const std::string& path, FileVersion* out) override {
    DWORD ignored = 0;
    DWORD size = ::GetFileVersionInfoSizeA(path.c_str(), &ignored);
    if (size == 0) return false;
    std::vector<char> data(size);
    if (!::GetFileVersionInfoA(path.c_str(), 0, size, data.data())) return false;
    VS_FIXEDFILEINFO* info = nullptr;
    UINT len = 0;
    if (!::VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&info), &len) ||
        info == nullptr || len < sizeof(VS_FIXEDFILEINFO)) {
      return false;
    }
    out->part[0] = HIWORD(info->dwFileVersionMS);
    out->part[1] = LOWORD(info->dwFileVersionMS);
    out->part[2] = HIWORD(info->dwFileVersionLS);
    out->part[3] = LOWORD(info->dwFileVersionLS);
    return true;
  }

  std::string ShortPath(const std::string& path) override {
    DWORD n = ::GetShortPathNameA(path.c_str(), nullptr, 0);
    if (n == 0) return std::string();
    std::string out(n, '\0');
    DWORD m = ::GetShortPathNameA(path.c_str(), out.data(), n);
    if (m == 0 || m >= n) return std::string();
    out.resize(m);
    return out;
  }

  bool IniSectionKeys(const std::string& path, const std::string& section,
                      std::vector<std::string>* keys) override {
    keys->clear();
    // A null key name asks for the section's key names, each zero-terminated,
    // the list ended by a second zero. Grow until the answer fits.
    for (DWORD size = 4096; size <= (1u << 24); size *= 4) {
      std::vector<char> buf(size);
      DWORD n = ::GetPrivateProfileStringA(section.c_str(), nullptr, "", buf.data(), size,
                                           path.c_str());
      if (n + 2 < size) {
        for (DWORD i = 0; i < n;) {
          std::string key(buf.data() + i);
          if (!key.empty()) keys->push_back(key);
          i += static_cast<DWORD>(key.size()) + 1;
        }
        return true;
      }
    }
    return false;
  }

  bool RegistryCreateKey(const std::string& key) override {
    HKEY h;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_ALL_ACCESS, nullptr, &h, nullptr) != ERROR_SUCCESS) {
      return false;
    }
    ::RegCloseKey(h);
    return true;
  }

  RegRead RegistryReadText(const std::string& key, const std::string& value_name,
                           std::string* text) override {
    HKEY h;
    LONG rc = ::RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_ALL_ACCESS, &h);
    if (rc == ERROR_FILE_NOT_FOUND) return RegRead::kAbsent;
    if (rc != ERROR_SUCCESS) return RegRead::kFault;
    RegRead result = RegRead::kFault;
    DWORD type = 0;
    DWORD size = 0;
    rc = ::RegQueryValueExA(h, value_name.c_str(), nullptr, &type, nullptr, &size);
    if (rc == ERROR_FILE_NOT_FOUND) {
      result = RegRead::kAbsent;
    } else if (rc == ERROR_SUCCESS) {
      if (type != REG_SZ && type != REG_EXPAND_SZ) {
        result = RegRead::kOtherType;
      } else {
        std::vector<char> buf(size + 1, '\0');
        DWORD got = size;
        if (::RegQueryValueExA(h, value_name.c_str(), nullptr, &type,
                               reinterpret_cast<BYTE*>(buf.data()), &got) == ERROR_SUCCESS) {
          // The stored data need not be terminated; stop at the first zero.
          buf[std::min<DWORD>(got, size)] = '\0';
          *text = std::string(buf.data());
          result = RegRead::kText;
        }
      }
    }
    ::RegCloseKey(h);
    return result;
  }

  bool WriteTextFile(const std::string& path, const std::string& text) override {
    std::unique_ptr<File> f = OpenFile(path, OpenMode::kCreate, Share::kExclusive, nullptr);
    return f && f->WriteAt(0, text.data(), text.size());
  }

  CalendarDate Today() override {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay};
  }
};

}  // namespace

Os& SystemOs() {
  static Win32Os os;
  return os;
}

}  // namespace tabmend::platform
