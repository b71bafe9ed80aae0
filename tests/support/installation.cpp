/*
 * Builds the folders, registry values and parameter block that an entry needs, and runs entries on
 * them. The constructor creates the folders and hands the same Windows-form paths to both the
 * registry and state.dirs, so the two agree.
 */
#include "support/installation.h"

#include <cstring>
#include <filesystem>


namespace tabmend::testing {

Installation::Installation(const std::string& data_folder)
    : data_folder_(data_folder), names_(kSlots * kNameSize, '\0'), values_(kSlots * kValueSize, '\0') {
  for (const std::string& dir : {std::string("server/update/clone"), std::string("install/private"),
                                 std::string("install/update/backup"), data_folder}) {
    root.MakeDir(dir);
  }
  os.SetDirectories(win(server()), win(install()), win(data()));
  context::DirectorySet& d = state.dirs;
  d.ServerDir = win(server());
  d.InstallDir = win(install());
  d.DataDir = win(data());
  d.PrivateDir = d.InstallDir + "private\\";
  d.UpdateDir = d.InstallDir + "update\\";
  d.BackupDir = d.InstallDir + "update\\backup\\";
  params_.NameSize = kNameSize;
  params_.ValueSize = kValueSize;
  params_.VariableCount = 0;
  // params_ points into the two vectors, which therefore must not be resized afterwards.
  params_.VariableNames = names_.data();
  params_.VariableValues = values_.data();
}

std::string Installation::win(const std::string& native) const {
  std::string out = native;
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  // The constructor appends names such as "private\\" directly, which relies on this trailing
  // backslash.
  if (out.empty() || out.back() != '\\') out += '\\';
  return out;
}

bool Installation::Has(const std::string& relative) const {
  return std::filesystem::exists(At(relative));
}

std::int32_t Installation::Run(const host::EntryRules& rules) {
  // This call shares state with the member call but goes through recording, which forwards to os,
  // so faults armed on os still strike.
  context::Call run_call{recording, state};
  return host::RunEntry(run_call, &params_, rules);
}

const char* Installation::ErrorVariable() const {
  for (int i = 0; i < params_.VariableCount; ++i) {
    // Slots have a fixed width: name 2 starts at byte 128, its value at byte 8192.
    if (std::strcmp(names_.data() + i * kNameSize, "%TABMEND_ERR%") == 0) {
      return values_.data() + i * kValueSize;
    }
  }
  return nullptr;
}

}  // namespace tabmend::testing
