// A fresh folder below the system's temporary directory, removed with all
// its content when the object goes.
#pragma once

#include <string>

namespace tabmend::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The native path, without a trailing "/".
  const std::string& path() const { return path_; }
  // The same folder in the system's Windows-style form, ending in "\".
  std::string win() const;
  // Native path of `relative` below the folder ("a/b.dbf").
  std::string at(const std::string& relative) const { return path_ + "/" + relative; }

  void WriteFile(const std::string& relative, const std::string& bytes) const;
  std::string ReadFile(const std::string& relative) const;
  void MakeDir(const std::string& relative) const;

 private:
  std::string path_;
};

}  // namespace tabmend::testing
