// Header repair on arbitrary file contents: never a crash, and the file is
// never grown by more than the one end-of-file byte.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "xbase/table/header_repair.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = [] {
    std::string name = (std::filesystem::temp_directory_path() / "tabmend-repair-fuzz-XXXXXX").string();
    int fd = ::mkstemp(name.data());
    if (fd < 0) std::abort();
    ::close(fd);
    return name;
  }();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  tabmend::xbase::RepairTableHeader(tabmend::platform::SystemOs(), path, true, true);

  f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) std::abort();
  std::fseek(f, 0, SEEK_END);
  const long after = std::ftell(f);
  std::fclose(f);
  if (after < 0 || static_cast<std::size_t>(after) > size + 1) std::abort();
  return 0;
}
