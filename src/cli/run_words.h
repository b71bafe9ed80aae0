// How the command names updates and folders in what it prints.
#pragma once

#include <cstdio>
#include <string>

namespace tabmend::cli {

// "Update0092", as the update's messages begin.
inline std::string UpdateName(int number) {
  char text[16];
  std::snprintf(text, sizeof text, "Update%04d", number);
  return text;
}

// A folder below the data directory: "data folder" for the data directory
// itself, else its name ("archub92\2001\").
inline std::string FolderName(const std::string& folder) {
  return folder.empty() ? "data folder" : folder;
}

}  // namespace tabmend::cli
