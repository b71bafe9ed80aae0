// The installer's call of UpdateDatabaseStructures over a folder holding
// server/, install/ and data/, for the run benchmarks: the folders go in a
// registry file named by TABMEND_REGISTRY, the parameter block is laid out
// as the installer lays it out.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

#include "host/entries.h"

namespace tabmend::bench {

class UpdateCall {
 public:
  UpdateCall(const std::string& root, const std::string& release) : release_(release) {
    const std::string registry = root + "/registry.reg";
    std::ofstream(registry) << "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Tessaro\\Quillon\\General]\n"
                            << "\"ServerDirectory\"=\"" << root << "/server\"\n"
                            << "\"InstallDirectory\"=\"" << root << "/install\"\n"
                            << "\"DataDirectory\"=\"" << root << "/data\"\n";
    setenv("TABMEND_REGISTRY", registry.c_str(), 1);
    params_.NameSize = 64;
    params_.ValueSize = 1024;
    params_.VariableNames = &names_[0][0];
    params_.VariableValues = &values_[0][0];
    params_.VersionText = release_.c_str();
  }

  // 0 or -1, as the entry answers.
  int Run() { return UpdateDatabaseStructures(&params_); }
  // The failure text the entry left, if any.
  const char* Error() const { return values_[0]; }

 private:
  std::string release_;
  char names_[4][64] = {};
  char values_[4][1024] = {};
  host::HostParams params_{};
};

}  // namespace tabmend::bench
