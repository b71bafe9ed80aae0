// Lists the key names of the section "Database Tables" of INI files, either
// through the Windows seam (GetPrivateProfileString) or through the portable
// reader, so that a script can compare the two under Wine.
//
//   ini_probe --system|--reader FILE...
//
// For each file: a line "== FILE", then one key name per line.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ini_file.h"
#include "platform/os.h"

int main(int argc, char** argv) {
  if (argc < 2 ||
      (std::strcmp(argv[1], "--system") != 0 && std::strcmp(argv[1], "--reader") != 0)) {
    std::fprintf(stderr, "usage: ini_probe --system|--reader FILE...\n");
    return 2;
  }
  const bool system = std::strcmp(argv[1], "--system") == 0;
  _setmode(_fileno(stdout), _O_BINARY);
  tabmend::platform::Os& os = tabmend::platform::SystemOs();
  int status = 0;
  for (int i = 2; i < argc; ++i) {
    char full[MAX_PATH];
    DWORD n = ::GetFullPathNameA(argv[i], MAX_PATH, full, nullptr);
    if (n == 0 || n >= MAX_PATH) {
      std::fprintf(stderr, "ini_probe: bad path %s\n", argv[i]);
      return 2;
    }
    std::vector<std::string> keys;
    const bool ok = system
                        ? os.IniSectionKeys(full, "Database Tables", &keys)
                        : tabmend::platform::ReadIniSectionKeys(os, full, "Database Tables", &keys);
    if (!ok) status = 1;
    std::printf("== %s\n", argv[i]);
    for (const std::string& k : keys) std::printf("%s\n", k.c_str());
  }
  return status;
}
