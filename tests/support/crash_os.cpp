/*
 * Simulates a power cut on a real file system: calls pass through to the wrapped Os, changes are
 * counted, and the one that reaches crash_at_ is the last to take effect. Two records decide what
 * survives. durable_ maps a file to the bytes the disk would hold, taken before a change and
 * renewed by a flush; pending_ lists name changes whose folders are not synced yet. The power loss
 * writes the durable bytes back over the real files, then takes back pending name changes, and
 * from then on calls fail.
 */
#include "support/crash_os.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/posix_paths.h"

namespace tabmend::testing {

namespace {

std::string Native(const std::string& path) { return platform::NativePath(path); }

// A folder's native path in one spelling, so that a sync finds its changes.
std::string FolderKey(const std::string& native_folder) {
  // "data/./a/" and "data/a" both end as "data/a"; the size check keeps a plain "/" from becoming
  // empty.
  std::string key = std::filesystem::path(native_folder).lexically_normal().string();
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

std::string FolderOf(const std::string& native) {
  return FolderKey(std::filesystem::path(native).parent_path().string());
}

// False when the file cannot be opened, in which case Track and Flushed leave durable_ as it was.
bool ReadBytes(const std::string& native, std::string* bytes) {
  std::ifstream in(native, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// An open file that goes dead together with its CrashOs, which it refers to and which must outlive
// it. Writes, truncations and flushes count as operations; reads, size queries and locks do not.
class CrashFile final : public platform::FileWrapper {
 public:
  CrashFile(std::unique_ptr<platform::File> real, CrashOs& os, std::string path)
      : FileWrapper(std::move(real)), os_(os), path_(std::move(path)) {}
  bool ReadAt(std::uint64_t o, void* b, std::size_t n, std::size_t* got) override {
    return os_.Alive() && FileWrapper::ReadAt(o, b, n, got);
  }
  bool WriteAt(std::uint64_t o, const void* d, std::size_t n) override {
    if (!os_.Alive()) return false;
    const bool ok = FileWrapper::WriteAt(o, d, n);
    os_.Done();
    return ok;
  }
  bool Size(std::uint64_t* s) override { return os_.Alive() && FileWrapper::Size(s); }
  bool Truncate(std::uint64_t s) override {
    if (!os_.Alive()) return false;
    const bool ok = FileWrapper::Truncate(s);
    os_.Done();
    return ok;
  }
  bool Flush() override {
    if (!os_.Alive()) return false;
    // The wrapped Flush is not called: what survives is decided by durable_ alone. Recording comes
    // before Done, so a power loss at this very flush still keeps the bytes.
    os_.Flushed(path_);
    os_.Done();
    return true;
  }
  bool LockRange(std::uint64_t o, std::uint64_t l) override {
    return os_.Alive() && FileWrapper::LockRange(o, l);
  }
  bool UnlockRange(std::uint64_t o, std::uint64_t l) override {
    return os_.Alive() && FileWrapper::UnlockRange(o, l);
  }

 private:
  CrashOs& os_;
  std::string path_;
};

}  // namespace

CrashOs::CrashOs(platform::Os& inner, int crash_at, Folders folders)
    : OsWrapper(&inner), crash_at_(crash_at), folders_(folders) {}

// Called after the operation has been tried, and failed ones count too, so the operation that
// brings the power loss has already taken effect when the contents are reverted.
void CrashOs::Done() {
  if (++operations_ == crash_at_) PowerLoss();
}

void CrashOs::Track(const std::string& path) {
  const std::string native = Native(path);
  // The first record stands until a flush. If "A" was overwritten with "B" but not flushed,
  // reading the file again here would wrongly make "B" durable.
  if (durable_.count(native)) return;
  std::string bytes;
  if (ReadBytes(native, &bytes)) durable_[native] = bytes;
}

void CrashOs::Flushed(const std::string& path) {
  std::string bytes;
  if (ReadBytes(Native(path), &bytes)) durable_[Native(path)] = bytes;
}

// A new or replaced file is durable only as an empty one until it is flushed. If the name existed
// before, no folder entry changed, so nothing is left pending.
void CrashOs::Created(const std::string& path, bool existed) {
  const std::string native = Native(path);
  durable_[native].clear();
  if (!existed) Note({Pending::kCreate, native, {}, {}, {FolderOf(native)}});
}

// In the other folder mode name changes count as durable at once, and a power loss reverts
// contents only.
void CrashOs::Note(Pending change) {
  if (folders_ == Folders::kSyncedOnly) pending_.push_back(std::move(change));
}

void CrashOs::PowerLoss() {
  crashed_ = true;
  for (const auto& [native, bytes] : durable_) {
    // A file that is gone must not be brought back here; an unsynced removal is undone in the next
    // step.
    if (!std::filesystem::is_regular_file(native)) continue;
    std::ofstream(native, std::ios::binary | std::ios::trunc) << bytes;
  }
  UndoUnsynced();
}

void CrashOs::UndoUnsynced() {
  namespace fs = std::filesystem;
  std::error_code ignored;
  // The folders of the newest change keep theirs: unsynced folders reach the
  // disk in any order, and the worst of them for a protocol is that a later
  // step stuck while an earlier one, elsewhere, was lost.
  const std::vector<std::string> kept = pending_.empty() ? std::vector<std::string>{}
                                                         : pending_.back().folders;
  const auto is_kept = [&kept](const Pending& p) {
    for (const std::string& f : p.folders) {
      if (std::find(kept.begin(), kept.end(), f) == kept.end()) return false;
    }
    return true;
  };
  // Newest first, because later changes build on earlier ones: after creating a and renaming it to
  // b, b must become a again before a can be removed.
  for (auto it = pending_.rbegin(); it != pending_.rend(); ++it) {
    if (is_kept(*it)) continue;
    switch (it->kind) {
      case Pending::kCreate:
        fs::remove(it->path, ignored);
        durable_.erase(it->path);
        break;
      case Pending::kRemove:
        std::ofstream(it->path, std::ios::binary | std::ios::trunc) << it->content;
        durable_[it->path] = it->content;
        break;
      case Pending::kRename:
        if (fs::exists(it->path)) {
          fs::rename(it->path, it->from, ignored);
          // The durable bytes follow the file back to its old name.
          auto d = durable_.find(it->path);
          if (d != durable_.end()) {
            durable_[it->from] = d->second;
            durable_.erase(d);
          }
        }
        break;
      case Pending::kMakeDir:
        fs::remove(it->path, ignored);  // only when empty
        break;
    }
  }
  pending_.clear();
}

std::unique_ptr<platform::File> CrashOs::OpenFile(const std::string& path, platform::OpenMode mode,
                                                  platform::Share share, std::string* why) {
  if (crashed_) return nullptr;
  if (mode == platform::OpenMode::kReadWrite) Track(path);
  // Must be asked before the open, which creates the file.
  const bool existed = std::filesystem::exists(Native(path));
  if (mode == platform::OpenMode::kCreate) Track(path);
  std::unique_ptr<platform::File> f = OsWrapper::OpenFile(path, mode, share, why);
  if (mode == platform::OpenMode::kCreate) {
    if (f) Created(path, existed);
    Done();
  }
  // A create that triggers the power loss hands out no file, even though the open itself worked.
  if (!f || crashed_) return nullptr;
  return std::make_unique<CrashFile>(std::move(f), *this, path);
}

bool CrashOs::GetAttributes(const std::string& path, platform::FileAttributes* out) {
  return !crashed_ && OsWrapper::GetAttributes(path, out);
}

bool CrashOs::Copy(const std::string& from, const std::string& to, std::string* why) {
  if (crashed_) return false;
  Track(to);
  const bool existed = std::filesystem::exists(Native(to));
  const bool ok = OsWrapper::Copy(from, to, why);
  if (ok) Created(to, existed);
  Done();
  return ok;
}

bool CrashOs::Rename(const std::string& from, const std::string& to, std::string* why) {
  if (crashed_) return false;
  Track(from);
  const bool ok = OsWrapper::Rename(from, to, why);
  if (ok) {
    // The new name takes over the durable bytes, so renaming an unflushed file does not make its
    // contents survive.
    auto it = durable_.find(Native(from));
    if (it != durable_.end()) {
      durable_[Native(to)] = it->second;
      durable_.erase(it);
    }
    Note({Pending::kRename, Native(to), Native(from), {},
          {FolderOf(Native(from)), FolderOf(Native(to))}});
  }
  Done();
  return ok;
}

bool CrashOs::RemoveFile(const std::string& path, std::string* why) {
  if (crashed_) return false;
  Track(path);
  const std::string native = Native(path);
  const auto it = durable_.find(native);
  // Keeps the durable bytes, not the current ones: undoing the removal must not bring back writes
  // that were never flushed.
  const std::string content = it == durable_.end() ? std::string() : it->second;
  const bool ok = OsWrapper::RemoveFile(path, why);
  if (ok) {
    durable_.erase(native);
    Note({Pending::kRemove, native, {}, content, {FolderOf(native)}});
  }
  Done();
  return ok;
}

bool CrashOs::CreateDir(const std::string& path, std::string* why) {
  if (crashed_) return false;
  const bool ok = OsWrapper::CreateDir(path, why);
  if (ok) {
    // Without the trailing slash removed, the parent of "a/b/" would come out as "a/b" instead of
    // "a".
    const std::string native = FolderKey(Native(path));
    Note({Pending::kMakeDir, native, {}, {}, {FolderOf(native)}});
  }
  Done();
  return ok;
}

bool CrashOs::SyncDir(const std::string& path, std::string* /*why*/) {
  if (crashed_) return false;
  const bool ok = std::filesystem::is_directory(Native(path));
  if (ok) {
    const std::string folder = FolderKey(Native(path));
    // A rename from x to y waits for both folders: syncing x leaves y in its list, and only
    // syncing y as well drops the entry.
    for (Pending& p : pending_) std::erase(p.folders, folder);
    std::erase_if(pending_, [](const Pending& p) { return p.folders.empty(); });
  }
  Done();
  return ok;
}

bool CrashOs::ListDirectory(const std::string& path, std::vector<platform::DirEntry>* out) {
  return !crashed_ && OsWrapper::ListDirectory(path, out);
}

bool CrashOs::WriteTextFile(const std::string& path, const std::string& text) {
  if (crashed_) return false;
  Track(path);
  const bool existed = std::filesystem::exists(Native(path));
  const bool ok = OsWrapper::WriteTextFile(path, text);
  if (ok) Created(path, existed);
  Done();
  return ok;
}

bool CrashOs::GetFileVersion(const std::string& path, platform::FileVersion* out) {
  return !crashed_ && OsWrapper::GetFileVersion(path, out);
}

std::string CrashOs::ShortPath(const std::string& path) {
  return crashed_ ? std::string() : OsWrapper::ShortPath(path);
}

bool CrashOs::IniSectionKeys(const std::string& path, const std::string& section,
                             std::vector<std::string>* keys) {
  return !crashed_ && OsWrapper::IniSectionKeys(path, section, keys);
}

platform::RegRead CrashOs::RegistryReadText(const std::string& key, const std::string& value_name,
                                            std::string* text) {
  if (crashed_) return platform::RegRead::kFault;
  return OsWrapper::RegistryReadText(key, value_name, text);
}

}  // namespace tabmend::testing
