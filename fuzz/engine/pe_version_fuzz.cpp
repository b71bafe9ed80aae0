// Any bytes as an executable: the reader must answer without crashing,
// reading outside the bytes or allocating beyond its block limit.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/pe_version.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tabmend::platform::FileVersion version;
  tabmend::platform::ReadPeFileVersion(
      std::string_view(reinterpret_cast<const char*>(data), size), &version);
  return 0;
}
