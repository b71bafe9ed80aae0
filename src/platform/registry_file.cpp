/*
 * Loads a registry export into a map and answers look-ups from it. Parse decodes the bytes, joins
 * continued lines, checks the header and then walks the rest, where a key line chooses the map
 * that the value lines below it fill. HasKey and ReadText fold their arguments as Parse folds the
 * names it stores, which is what makes the look-ups match. Parse empties the map first, and after
 * a failure the keys read before the bad line remain.
 */
#include "platform/registry_file.h"

#include <cctype>
#include <vector>

#include "platform/ascii.h"
#include "platform/bytes.h"

namespace tabmend::platform {

namespace {

// UTF-16LE to 8-bit: characters above 0xFF become "?" (registry paths of
// this system are plain ASCII).
std::string FromUtf16(const std::string& bytes, std::size_t start) {
  std::string out;
  // An odd byte at the end is dropped, as it makes no full 16-bit unit.
  for (std::size_t i = start; i + 1 < bytes.size(); i += 2) {
    unsigned code = Get16(bytes, i);
    out.push_back(code <= 0xFF ? static_cast<char>(code) : '?');
  }
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string cur;
  for (char c : text) {
    if (c == '\n') {
      if (!cur.empty() && cur.back() == '\r') cur.pop_back();
      lines.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  // A last line without a newline still counts, while a final newline adds no empty line.
  if (!cur.empty()) {
    if (cur.back() == '\r') cur.pop_back();
    lines.push_back(cur);
  }
  return lines;
}

std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

// Reads a quoted string starting at s[*pos] == '"'; handles \\ and \".
bool ReadQuoted(const std::string& s, std::size_t* pos, std::string* out) {
  if (*pos >= s.size() || s[*pos] != '"') return false;
  std::size_t i = *pos + 1;
  out->clear();
  while (i < s.size()) {
    char c = s[i];
    // The character after a backslash is taken as it is, so an escaped quote does not end the
    // string and a doubled backslash gives one. *pos moves only on success, to just past the
    // closing quote.
    if (c == '\\' && i + 1 < s.size()) {
      out->push_back(s[i + 1]);
      i += 2;
      continue;
    }
    if (c == '"') {
      *pos = i + 1;
      return true;
    }
    out->push_back(c);
    ++i;
  }
  return false;
}

// Turns "41,00" into the bytes 0x41 and 0x00. Each byte needs two digits, so "4,00" fails; empty
// input succeeds with no bytes.
bool ParseHexBytes(const std::string& s, std::string* out) {
  out->clear();
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ',' || s[i] == ' ' || s[i] == '\t')) ++i;
    if (i >= s.size()) break;
    if (i + 1 >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[i])) ||
        !std::isxdigit(static_cast<unsigned char>(s[i + 1]))) {
      return false;
    }
    out->push_back(static_cast<char>(std::stoi(s.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return true;
}

std::string SlashesToBackslashes(std::string s) {
  for (char& c : s) {
    if (c == '/') c = '\\';
  }
  return s;
}

// The trailing backslash belongs to the prefix, so that what is left after it is the relative key:
// HKCU\Software\A is stored as software\a.
constexpr const char* kRoots[] = {"HKEY_CURRENT_USER\\", "HKCU\\"};

}  // namespace

bool RegistryFile::Parse(const std::string& bytes, std::string* error) {
  keys_.clear();
  std::string text;
  bool wide = false;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    text = FromUtf16(bytes, 2);
    wide = true;
  } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    // The byte-order mark must go, or the header comparison below would fail.
    text = bytes.substr(3);
  } else {
    text = bytes;
  }

  // Join continuation lines (a trailing "\" on hex data).
  std::vector<std::string> lines;
  for (const std::string& raw : Lines(text)) {
    std::string line = raw;
    if (!lines.empty() && !lines.back().empty() && lines.back().back() == '\\' &&
        lines.back().find('=') != std::string::npos) {
      lines.back().pop_back();
      lines.back() += Trim(line);
      continue;
    }
    lines.push_back(line);
  }

  std::size_t first = 0;
  while (first < lines.size() && Trim(lines[first]).empty()) ++first;
  if (first == lines.size()) {
    if (error) *error = "empty registry file";
    return false;
  }
  const std::string header = Trim(lines[first]);
  bool v5 = false;
  if (header == "Windows Registry Editor Version 5.00") {
    v5 = true;
  } else if (header != "REGEDIT4") {
    if (error) *error = "not a registry export file (header \"" + header + "\")";
    return false;
  }
  // hex(2) data is UTF-16LE in version 5 files, 8-bit in REGEDIT4 files.
  const bool wide_expand = v5 || wide;

  std::map<std::string, Value>* current = nullptr;  // null: outside HKCU
  for (std::size_t n = first + 1; n < lines.size(); ++n) {
    std::string line = Trim(lines[n]);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      // Values under another root are still checked for syntax but stored nowhere, so they cannot
      // land in the key before.
      current = nullptr;
      // Searching from the end keeps a "]" inside the key name.
      std::size_t close = line.rfind(']');
      if (close == std::string::npos) {
        if (error) *error = "line " + std::to_string(n + 1) + ": unterminated key";
        return false;
      }
      std::string name = line.substr(1, close - 1);
      if (!name.empty() && name[0] == '-') continue;  // a deletion: the key is absent
      for (const char* root : kRoots) {
        std::string r = root;
        if (AsciiLower(name.substr(0, r.size())) == AsciiLower(r)) {
          // The entry is made even when no values follow, so HasKey finds empty keys; a key listed
          // twice goes on filling the same map.
          current = &keys_[AsciiLower(name.substr(r.size()))];
          break;
        }
      }
      continue;
    }
    std::string value_name;
    std::size_t pos = 0;
    if (line[0] == '@') {
      // The key's default value has no quoted name and is stored under the empty one.
      pos = 1;
    } else if (!ReadQuoted(line, &pos, &value_name)) {
      if (error) *error = "line " + std::to_string(n + 1) + ": expected a value name";
      return false;
    }
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    if (pos >= line.size() || line[pos] != '=') {
      if (error) *error = "line " + std::to_string(n + 1) + ": expected \"=\"";
      return false;
    }
    std::string data = Trim(line.substr(pos + 1));
    Value v;
    if (!data.empty() && data[0] == '"') {
      std::size_t q = 0;
      if (!ReadQuoted(data, &q, &v.text)) {
        if (error) *error = "line " + std::to_string(n + 1) + ": unterminated string";
        return false;
      }
      v.is_text = true;
    } else if (data == "-") {
      // This removes a value set earlier in the file; a later line may set it again.
      if (current) current->erase(AsciiLower(value_name));
      continue;
    } else if (AsciiLower(data.substr(0, 7)) == "hex(2):") {
      std::string raw;
      if (!ParseHexBytes(data.substr(7), &raw)) {
        if (error) *error = "line " + std::to_string(n + 1) + ": bad hex data";
        return false;
      }
      // In a wide file the bytes 43 00 3A 00 00 00 decode to "C:" and a zero, which the next line
      // strips.
      v.text = wide_expand ? FromUtf16(raw, 0) : raw;
      while (!v.text.empty() && v.text.back() == '\0') v.text.pop_back();
      v.is_text = true;
    } else {
      // The value is stored without its data, so that ReadText can tell kOtherType from kAbsent.
      v.is_text = false;  // dword:, hex:, hex(7): and the rest
    }
    if (current) (*current)[AsciiLower(value_name)] = v;
  }
  return true;
}

bool RegistryFile::HasKey(const std::string& key) const { return keys_.count(AsciiLower(key)) != 0; }

// A missing key and a missing value both answer kAbsent, and *text is written only when the answer
// is kText.
RegRead RegistryFile::ReadText(const std::string& key, const std::string& value_name,
                               std::string* text) const {
  auto k = keys_.find(AsciiLower(key));
  if (k == keys_.end()) return RegRead::kAbsent;
  auto v = k->second.find(AsciiLower(value_name));
  if (v == k->second.end()) return RegRead::kAbsent;
  if (!v->second.is_text) return RegRead::kOtherType;
  *text = SlashesToBackslashes(v->second.text);
  return RegRead::kText;
}

}  // namespace tabmend::platform
