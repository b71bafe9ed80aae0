/*
 * Builds a temporary server, install and data tree, registers the three folders and runs entries
 * on one parameter block whose variables sit in two flat buffers.
 */
#include "installation.h"

#include <cstring>

namespace tabmend::testing {

Installation::Installation()
    : names_(kSlots * kNameSize, '\0'), values_(kSlots * kValueSize, '\0') {
  root.MakeDir("server/data");
  root.MakeDir("install");
  test_os.SetDirectories(win(server()), win(install()), win(data()));
  params_.NameSize = kNameSize;
  params_.ValueSize = kValueSize;
  params_.VariableCount = 0;
  // The block holds raw pointers into the two vectors, so resizing either would leave it dangling.
  params_.VariableNames = names_.data();
  params_.VariableValues = values_.data();
}

std::string Installation::win(const std::string& native) const {
  std::string out = native;
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  if (out.empty() || out.back() != '\\') out += '\\';
  return out;
}

std::int32_t Installation::Run(const host::EntryRules& rules) {
  context::Call call{os, state};
  return host::RunEntry(call, &params_, rules);
}

const char* Installation::ErrorVariable() const {
  for (int i = 0; i < params_.VariableCount; ++i) {
    // Slot 2 has its name at byte 128 and its value at byte 8192.
    if (std::strcmp(names_.data() + i * kNameSize, "%TABMEND_ERR%") == 0) {
      return values_.data() + i * kValueSize;
    }
  }
  return nullptr;
}

}  // namespace tabmend::testing
