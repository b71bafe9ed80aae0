/*
 * Finds the on-disk spelling of a Windows-style path. Separators are changed first, and a path
 * that then exists is returned as it stands. Otherwise it is rebuilt from left to right, each
 * missing component being looked up in the directory resolved so far: with data/file.txt on disk,
 * Data\FILE.txt gives data/file.txt.
 */
#include "platform/posix_paths.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

namespace tabmend::platform {

std::string SlashPath(const std::string& path) {
  std::string out = path;
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

namespace {

bool Present(const std::string& p) {
  // lstat does not follow a final link, so a dangling symbolic link counts as present.
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// The entry of `dir` whose name equals `name` without regard to ASCII case.
bool FindFolded(const std::string& dir, const std::string& name, std::string* found) {
  // An empty `dir` is the start of a relative path.
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return false;
  bool ok = false;
  while (dirent* e = ::readdir(d)) {
    // With several entries differing only in case, the first one readdir returns wins.
    if (::strcasecmp(e->d_name, name.c_str()) == 0) {
      *found = e->d_name;
      ok = true;
      break;
    }
  }
  ::closedir(d);
  return ok;
}

}  // namespace

std::string NativePath(const std::string& path) {
  const std::string slashed = SlashPath(path);
  if (Present(slashed)) return slashed;

  std::string out;
  std::size_t i = 0;
  if (!slashed.empty() && slashed[0] == '/') {
    out = "/";
    i = 1;
  }
  bool resolving = true;  // once a component is missing, nothing below can exist
  while (i <= slashed.size()) {
    std::size_t j = slashed.find('/', i);
    if (j == std::string::npos) j = slashed.size();
    std::string part = slashed.substr(i, j - i);
    if (!part.empty()) {
      std::string candidate = out + part;
      if (resolving && part != "." && part != ".." && !Present(candidate)) {
        std::string folded;
        if (FindFolded(out, part, &folded)) {
          candidate = out + folded;
        } else {
          resolving = false;
        }
      }
      out = candidate;
      if (j < slashed.size()) out += '/';
    } else if (j < slashed.size() && !out.empty() && out.back() != '/') {
      out += '/';
    }
    i = j + 1;
  }
  return out;
}

}  // namespace tabmend::platform
