// A read-only registry read from a registry export file, the text format that
// regedit writes ("REGEDIT4" or "Windows Registry Editor Version 5.00"), in an
// 8-bit encoding or UTF-16LE with a byte-order mark. Only HKEY_CURRENT_USER is
// kept. Key and value names compare without regard to ASCII case, as in the
// Windows registry.
#pragma once

#include <map>
#include <string>

#include "platform/os.h"

namespace tabmend::platform {

class RegistryFile {
 public:
  // Parses the bytes of an export file. False (with a reason) when they are
  // not one.
  bool Parse(const std::string& bytes, std::string* error);

  // `key` is relative to HKEY_CURRENT_USER ("Software\Maker\Product").
  bool HasKey(const std::string& key) const;
  // Strings and hex(2) expandable strings are text; a "/" in a text reads as
  // "\", so that POSIX directories pass through the Windows path code.
  RegRead ReadText(const std::string& key, const std::string& value_name, std::string* text) const;

 private:
  struct Value {
    bool is_text = false;
    std::string text;
  };
  // Folded key name -> (folded value name -> value).
  std::map<std::string, std::map<std::string, Value>> keys_;
};

}  // namespace tabmend::platform
