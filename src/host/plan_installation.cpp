/*
 * Works out an update plan over a read-only wrapper of the given Os, with a state of its own so
 * that the shared Module() state is untouched. Directories are checked first, then the engine is
 * opened, and only then is the plan made.
 */
#include "host/plan_installation.h"

#include "context/engine_instance.h"
#include "engine/update_structures.h"
#include "host/frame.h"
#include "platform/read_only_os.h"

namespace tabmend::host {

PlanReport PlanInstallation(platform::Os& os, std::string_view version_text) {
  PlanReport report;
  platform::ReadOnlyOs read_only(&os);
  context::ModuleState state;
  context::Call call{read_only, state};
  try {
    // The run creates the working folders below InstallDir; the plan only
    // needs the three recorded ones to be there.
    const context::DirectorySet& d = state.dirs;
    // ReadDirectories must come first: it fills the state that d refers to, which the three folder
    // tests then read.
    if (!context::ReadDirectories(read_only, state.dirs) || !context::IsDirectory(read_only, d.ServerDir) ||
        !context::IsDirectory(read_only, d.InstallDir) || !context::IsDirectory(read_only, d.DataDir)) {
      report.directories_problem = kNoDirectoriesMessage;
    } else if (!context::OpenEngine(call)) {
      report.directories_problem = engine::kNoEngineMessage;
    } else {
      report.plan = engine::PlanUpdates(call, version_text);
    }
  } catch (...) {
    report.directories_problem = "The plan stopped on an unexpected fault.";
  }
  // Reached on each path, including after a caught fault.
  context::CloseEngine(call);
  report.dirs = state.dirs;
  return report;
}

}  // namespace tabmend::host
