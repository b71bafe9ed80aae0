// A small installation in a temporary folder for the replacement tests: the
// server's clone folders, the working and backup folders below the install
// folder, and the data directory, with snapshots of whole trees so that a
// test can say "byte for byte as before".
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "context/call.h"
#include "replace/prepared_tables.h"
#include "replace/update_context.h"
#include "support/file_snapshot.h"
#include "support/temp_dir.h"
#include "support/test_os.h"

namespace tabmend::testing {

class Installation {
 public:
  Installation() {
    for (const char* dir : {"server/update/clone", "install/private", "install/update/backup",
                            "data"}) {
      std::filesystem::create_directories(tmp.at(dir));
    }
    context::DirectorySet& d = state.dirs;
    d.ServerDir = tmp.win() + "server\\";
    d.InstallDir = tmp.win() + "install\\";
    d.DataDir = tmp.win() + "data\\";
    d.PrivateDir = d.InstallDir + "private\\";
    d.UpdateDir = d.InstallDir + "update\\";
    d.BackupDir = d.InstallDir + "update\\backup\\";
  }

  // Native path of a file below the installation ("data/submit.dbf").
  std::string At(const std::string& relative) const { return tmp.at(relative); }
  void Write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(At(relative)).parent_path());
    tmp.WriteFile(relative, bytes);
  }
  std::string Read(const std::string& relative) const { return tmp.ReadFile(relative); }
  bool Has(const std::string& relative) const { return std::filesystem::exists(At(relative)); }

  // Every file below `relative`, by its path below it, with its bytes.
  std::map<std::string, std::string> Snapshot(const std::string& relative) const {
    return SnapshotFiles(At(relative));
  }

  TempDir tmp;
  TestOs os;
  context::ModuleState state;
  context::Call call{os, state};
  replace::PreparedTables prepared;
};

}  // namespace tabmend::testing
