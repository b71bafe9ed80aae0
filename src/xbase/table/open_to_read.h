// Opening a table's file to be read when it does not open for writing.
#pragma once

#include <memory>
#include <string>

#include "platform/os.h"

namespace tabmend::xbase {

// Opens `path` read only, denying others what `share` denies. A reader that
// would deny writers (access mode 1) while another opener already writes
// would be refused by Windows share modes; it then lets that writer be.
inline std::unique_ptr<platform::File> OpenToRead(platform::Os& os, const std::string& path,
                                                  platform::Share share, std::string* why) {
  std::unique_ptr<platform::File> f = os.OpenFile(path, platform::OpenMode::kRead, share, why);
  if (f == nullptr && share == platform::Share::kReadOnly) {
    f = os.OpenFile(path, platform::OpenMode::kRead, platform::Share::kAll, why);
  }
  return f;
}

}  // namespace tabmend::xbase
