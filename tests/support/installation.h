// A throw-away installation in a temporary folder: the server with its clone
// folder, the install folder with its private, working and backup folders,
// and the data directory; the registry and the call's directories pointing at
// them; a parameter block with room for variables; and snapshots of whole
// trees so that a test can say "byte for byte as before".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "context/call.h"
#include "context/module_state.h"
#include "host/frame.h"
#include "replace/prepared_tables.h"
#include "support/file_snapshot.h"
#include "support/recording_os.h"
#include "support/temp_dir.h"
#include "support/test_os.h"

namespace tabmend::testing {

// The data directory below the server folder, as most sites keep it.
inline constexpr const char* kDataBelowServer = "server/data";

class Installation {
 public:
  // `data_folder`: the data directory's path below the root.
  explicit Installation(const std::string& data_folder = "data");
  Installation(const Installation&) = delete;
  Installation& operator=(const Installation&) = delete;

  TempDir root;
  TestOs os;
  // The seam the entries run on (Run): `os` underneath, the paths kept.
  RecordingOs recording{os};
  context::ModuleState state;
  // A call on `os` with the directories already set, for the update steps.
  context::Call call{os, state};
  replace::PreparedTables prepared;

  // Native paths of the three recorded folders.
  std::string server() const { return root.at("server"); }
  std::string install() const { return root.at("install"); }
  std::string data() const { return root.at(data_folder_); }
  // The same in Windows form with the trailing "\", as the entries see them.
  std::string win(const std::string& native) const;

  // Native path of a file below the root ("data/submit.dbf").
  std::string At(const std::string& relative) const { return root.at(relative); }
  void Write(const std::string& relative, const std::string& bytes) const {
    root.WriteFile(relative, bytes);
  }
  std::string Read(const std::string& relative) const { return root.ReadFile(relative); }
  bool Has(const std::string& relative) const;
  // Every file below `relative`, by its path below it, with its bytes.
  FileSnapshot Snapshot(const std::string& relative) const { return SnapshotFiles(At(relative)); }

  // Runs an entry through the frame on `recording`; the answer is 0 or -1.
  std::int32_t Run(const host::EntryRules& rules);
  // The value of "%TABMEND_ERR%" in the parameter block, or nothing.
  const char* ErrorVariable() const;

 private:
  static constexpr int kSlots = 8;
  static constexpr int kNameSize = 64;
  static constexpr int kValueSize = 4096;
  std::string data_folder_;
  std::vector<char> names_;
  std::vector<char> values_;
  host::HostParams params_{};
};

}  // namespace tabmend::testing
