/*
 * Reads the recorded directories from the registry, derives the rest and makes sure the working
 * folders exist. ReadDirectories does the reading alone; EstablishDirectories builds on it, then
 * creates and checks. Paths are joined by plain concatenation, which depends on each one ending in
 * a backslash.
 */
#include "context/directories.h"

namespace tabmend::context {

std::string AddTrailingBackslash(const std::string& text) {
  if (text.empty() || text.back() == '\\') return text;
  return text + "\\";
}

bool IsDirectory(platform::Os& os, const std::string& path) {
  platform::FileAttributes attributes;
  return os.GetAttributes(path, &attributes) && attributes.directory;
}

bool MakeDirectoryPath(platform::Os& os, const std::string& given) {
  std::string path = given;
  if (!path.empty() && path.back() == '\\') path.pop_back();
  // Ends the recursion at a drive: "C:\a\b" asks for "C:\a\", then "C:\", which is cut to "C:" and
  // accepted. The folders are then created from the top down.
  if (path.size() < 3 || IsDirectory(os, path)) return true;
  const std::size_t cut = path.find_last_of("\\:");
  const std::string parent = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
  // A path ending in ":" is its own parent, and the recursion would not end without this test.
  if (parent == path) return true;
  return MakeDirectoryPath(os, parent) && os.CreateDir(path);
}

namespace {

// The text of one value of the "General" sub-key; empty when absent. False
// on a fault, a value of another type included.
bool ReadDirectoryValue(platform::Os& os, const char* name, std::string* out) {
  const std::string sub_key = std::string(kRegistryKey) + "\\" + kRegistrySection;
  std::string text;
  // An absent value is a success with empty text; ReadDirectories decides which directories may be
  // missing.
  switch (os.RegistryReadText(sub_key, name, &text)) {
    case platform::RegRead::kText: *out = text; return true;
    case platform::RegRead::kAbsent: out->clear(); return true;
    case platform::RegRead::kOtherType:
    case platform::RegRead::kFault: return false;
  }
  return false;
}

// The result is dropped here, since EstablishDirectories tests every folder at the end.
void EnsureFolder(platform::Os& os, const std::string& path) {
  if (!IsDirectory(os, path)) MakeDirectoryPath(os, path);
}

}  // namespace

bool ReadDirectories(platform::Os& os, DirectorySet& dirs) {
  try {
    std::string text;
    if (!ReadDirectoryValue(os, "ServerDirectory", &text)) return false;
    dirs.ServerDir = AddTrailingBackslash(text);
    if (!ReadDirectoryValue(os, "InstallDirectory", &text)) return false;
    dirs.InstallDir = AddTrailingBackslash(text);
    if (!ReadDirectoryValue(os, "DataDirectory", &text)) return false;
    dirs.DataDir = AddTrailingBackslash(text);

    if (dirs.InstallDir.empty() || dirs.DataDir.empty()) return false;
    if (dirs.ServerDir.empty()) {
      // Removes the last backslash and then the last name: "D:\quillon\data\" gives "D:\quillon\".
      // For "D:\" nothing is left, and the call fails.
      std::string parent = dirs.DataDir.substr(0, dirs.DataDir.size() - 1);
      while (!parent.empty() && parent.back() != '\\') parent.pop_back();
      if (parent.empty()) return false;
      dirs.ServerDir = parent;
    }
    dirs.PrivateDir = dirs.InstallDir + "private" + "\\";
    dirs.UpdateDir = dirs.InstallDir + "update" + "\\";
    dirs.BackupDir = dirs.InstallDir + "update\\backup" + "\\";
    return true;
  } catch (...) {
    return false;
  }
}

bool EstablishDirectories(platform::Os& os, DirectorySet& dirs) {
  try {
    if (!os.RegistryCreateKey(kRegistryKey)) return false;
    if (!ReadDirectories(os, dirs)) return false;
    EnsureFolder(os, dirs.PrivateDir);
    EnsureFolder(os, dirs.UpdateDir);
    EnsureFolder(os, dirs.BackupDir);

    // This also covers the three recorded directories, which are never created here and must
    // already exist.
    for (const std::string* d : {&dirs.ServerDir, &dirs.InstallDir, &dirs.DataDir,
                                 &dirs.PrivateDir, &dirs.UpdateDir, &dirs.BackupDir}) {
      if (!IsDirectory(os, *d)) return false;
    }
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace tabmend::context
