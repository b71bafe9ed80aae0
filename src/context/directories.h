// The installation's directories, found from the registry values that the
// application's setup records, and the working folders derived from them.
#pragma once

#include <string>

#include "platform/os.h"

namespace tabmend::context {

// Registry location of the three recorded directories.
inline constexpr const char* kRegistryKey = "Software\\Tessaro\\Quillon";
inline constexpr const char* kRegistrySection = "General";

// Full paths, each ending in "\" when not empty.
struct DirectorySet {
  std::string ServerDir;
  std::string InstallDir;
  std::string DataDir;
  std::string PrivateDir;
  std::string UpdateDir;
  std::string BackupDir;
};

// Refills `dirs` from the registry and derives ServerDir (when not recorded)
// and the three working folders, creating nothing and testing no folder.
// False when InstallDir or DataDir is not recorded, ServerDir cannot be
// derived, or the registry cannot be read.
bool ReadDirectories(platform::Os& os, DirectorySet& dirs);

// As ReadDirectories, after opening the registry key (creating it when
// missing), and creates the three working folders
// below InstallDir when missing. True when all six directories exist. Never
// throws; every fault (including a registry value that is not text) is false.
// When it answers false, fields not yet assigned keep their earlier values.
bool EstablishDirectories(platform::Os& os, DirectorySet& dirs);

// True when an entry exists at `path` and is a directory.
bool IsDirectory(platform::Os& os, const std::string& path);

// Creates `path` and its missing parents (a trailing "\" is allowed). True
// also for paths shorter than 3 characters or whose parent is themselves,
// without promising that they exist.
bool MakeDirectoryPath(platform::Os& os, const std::string& path);

// `text` followed by "\", unless it is empty or already ends in one.
std::string AddTrailingBackslash(const std::string& text);

}  // namespace tabmend::context
