// The installer's parameter block with room for a few variables, for calling
// the entries as the installer does.
#pragma once

#include <cstring>
#include <string>

#include "host/host_params.h"

namespace tabmend::testing {

struct HostBlock {
  char names[8][32] = {};
  char values[8][256] = {};
  host::HostParams params{};
  explicit HostBlock(const char* version) {
    params.NameSize = 32;
    params.ValueSize = 256;
    params.VariableCount = 0;
    params.VariableNames = &names[0][0];
    params.VariableValues = &values[0][0];
    params.VersionText = version;
  }
  std::string Error() const {
    for (int i = 0; i < params.VariableCount; ++i) {
      if (std::strcmp(names[i], "%TABMEND_ERR%") == 0 || std::strcmp(names[i], "TABMEND_ERR") == 0) {
        return values[i];
      }
    }
    return "";
  }
};

}  // namespace tabmend::testing
