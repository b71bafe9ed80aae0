/*
 * Picks the key names of one section out of INI text in a single pass, and does the same for a
 * file read whole through the `Os` seam. The scan works on trimmed views into the caller's text
 * and copies only the names it keeps. A flag records whether the wanted section has begun, and the
 * next header after that ends the scan.
 */
#include "platform/ini_file.h"

#include <memory>

#include "platform/ascii.h"

namespace tabmend::platform {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == '\x1a';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::vector<std::string> IniSectionKeyNames(std::string_view text, std::string_view section) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
  const std::string_view wanted = Trim(section);

  std::vector<std::string> keys;
  bool inside = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trim(text.substr(pos, end - pos));
    // Steps over one terminator only; in "\r\n" the "\n" then yields an empty line, which is
    // skipped.
    pos = end + 1;
    if (line.empty()) continue;

    if (line.front() == '[') {
      const std::size_t close = line.rfind(']');
      if (close != std::string_view::npos && close > 0) {
        if (inside) return keys;
        inside = EqualNoCase(Trim(line.substr(1, close - 1)), wanted);
        continue;
      }
    }
    if (!inside || line.front() == ';') continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view name = Trim(line.substr(0, eq));
    if (!name.empty()) keys.emplace_back(name);
  }
  return keys;
}

bool ReadIniSectionKeys(Os& os, const std::string& path, const std::string& section,
                        std::vector<std::string>* keys) {
  keys->clear();
  std::unique_ptr<File> file = os.OpenFile(path, OpenMode::kRead, Share::kAll, nullptr);
  // A failed open counts as success with no keys only when nothing is found at the path.
  if (!file) return !os.Exists(path);
  std::uint64_t size = 0;
  if (!file->Size(&size) || size > kIniFileLimit) return false;
  std::string text(static_cast<std::size_t>(size), '\0');
  std::size_t got = 0;
  if (!file->ReadAt(0, text.data(), text.size(), &got)) return false;
  // The file may have shrunk since Size answered, so the unread zero bytes are cut off.
  text.resize(got);
  *keys = IniSectionKeyNames(text, section);
  return true;
}

}  // namespace tabmend::platform
