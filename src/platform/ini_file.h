// Reading the key names of one section of an INI file, for systems that have
// no GetPrivateProfileString. The rules follow what that call answers for a
// null key name, as observed under Wine (tests/maint/ini holds the files and
// the answers, and the Windows build compares the two):
//
// - Lines end at "\n" or "\r" ("\r\n" is one end). Each line is trimmed of
//   blanks, tabs, the other white-space controls and 0x1A; empty lines are
//   skipped. A UTF-8 byte order mark at the start is ignored.
// - A line that begins with "[" and has a "]" after it starts a section. Its
//   name is the text up to the last "]" of the line, trimmed; anything after
//   that "]" is ignored. A "[" line without "]" is an ordinary line.
// - Section names compare without regard to (ASCII) case. Only the first
//   section of the wanted name counts; a later section of the same name is
//   ignored, its keys are not added.
// - A line whose first character is ";" is a comment. "#" is not.
// - A key name is the text before the line's first "=", trimmed. Lines
//   without "=" are not listed. Duplicate names are all listed, in file order,
//   with their own spelling.
// - Empty key names ("=x") are dropped. Wine lists them as empty texts; when
//   the very first key of the section is empty it even answers no keys at
//   all. The Windows seam drops empty names too, so neither difference
//   reaches the caller except in that one case.
// - Bytes are taken as they are (no code page conversion). Wine answers no
//   keys for a file that holds a zero byte; this reader reads past it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/os.h"

namespace tabmend::platform {

// Files larger than this are refused instead of read whole.
inline constexpr std::uint64_t kIniFileLimit = 16u << 20;

// The key names of `section` in the INI text `text`, in file order.
std::vector<std::string> IniSectionKeyNames(std::string_view text, std::string_view section);

// Reads the file at `path` through `os` and lists the key names of `section`.
// A file that does not exist has no keys (true, as Windows answers); a file
// that cannot be read or exceeds kIniFileLimit is false.
bool ReadIniSectionKeys(Os& os, const std::string& path, const std::string& section,
                        std::vector<std::string>* keys);

}  // namespace tabmend::platform
