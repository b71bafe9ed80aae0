/*
 * Flushing by path opens an existing file for reading and writing, then flushes that handle.
 */
#include "platform/os.h"

namespace tabmend::platform {

bool Os::FlushFile(const std::string& path) {
  std::unique_ptr<File> file = OpenFile(path, OpenMode::kReadWrite, Share::kAll, nullptr);
  return file != nullptr && file->Flush();
}

bool Os::SyncDir(const std::string& /*path*/) { return true; }

}  // namespace tabmend::platform
