/*
 * Creates a uniquely named folder, offers file helpers relative to it, and deletes the tree on
 * destruction.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tabmend::testing {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/tabmend-test-XXXXXX";
  // mkdtemp replaces the X's inside pattern itself, so path_ is taken from it only after success.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error_code, a failed removal is ignored rather than thrown out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::win() const {
  std::string out = path_;
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  return out + "\\";
}

// Missing parent folders are created and an existing file is replaced.
void TempDir::WriteFile(const std::string& relative, const std::string& bytes) const {
  std::filesystem::path p(at(relative));
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::string TempDir::ReadFile(const std::string& relative) const {
  std::ifstream in(at(relative), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + at(relative));
  std::ostringstream s;
  // For an empty file this sets failbit on s, but str() still returns the empty text.
  s << in.rdbuf();
  return s.str();
}

void TempDir::MakeDir(const std::string& relative) const {
  std::filesystem::create_directories(at(relative));
}

}  // namespace tabmend::testing
