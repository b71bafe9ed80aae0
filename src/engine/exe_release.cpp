/*
 * Reads an executable's file version through the platform layer; on failure *out keeps its
 * previous value.
 */
#include "engine/exe_release.h"

namespace tabmend::engine {

bool ReadExeRelease(platform::Os& os, const std::string& path, ReleaseNumber* out) {
  platform::FileVersion version;
  if (!os.GetFileVersion(path, &version)) return false;
  *out = {version.part[0], version.part[1], version.part[2], version.part[3]};
  return true;
}

}  // namespace tabmend::engine
