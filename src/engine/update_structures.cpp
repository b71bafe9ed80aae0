/*
 * Carries an update from start to finish: it puts back the tables of a cut-off run, settles the
 * release, opens the engine, looks up the first update and passes the catalogue's entries to
 * RunUpdates. The order matters, since the journal has to be dealt with before a step tests or
 * replaces a table. Failures are reported through the call's ErrorText, which every stage shares.
 */
#include "engine/update_structures.h"

#include "engine/applied_flags.h"
#include "engine/catalogue_updates.h"
#include "engine/exe_release.h"
#include "engine/release_table.h"
#include "engine/release_text.h"
#include "context/trim.h"
#include "context/engine_instance.h"
#include "replace/engine_table_ops.h"
#include "replace/recovery.h"

namespace tabmend::engine {

bool InstalledRelease(context::Call& call, std::string_view version_text, ReleaseNumber* out) {
  const std::string_view version = context::Trim(version_text);
  return !version.empty()
             ? ParseReleaseText(version, out)
             : ReadExeRelease(call.os, call.state.dirs.ServerDir + "QUILLON.EXE", out);
}

bool UpdateDatabaseStructuresWork(context::Call& call, std::string_view version_text) {
  replace::PreparedTables prepared;
  std::string& error_text = call.state.ErrorText;
  // A run cut off while it replaced a table left a journal; putting those
  // tables back first lets the interrupted update run again as usual.
  if (!replace::FinishInterruptedReplacement(call.os, call.state.dirs, &error_text)) return false;

  ReleaseNumber release;
  if (!InstalledRelease(call, version_text, &release)) {
    error_text = kNoReleaseMessage;
    return false;
  }

  if (!context::OpenEngine(call)) {
    error_text = kNoEngineMessage;
    return false;
  }
  // Set before the lookup so that kUnlisted can return with it; RunUpdates clears it when a run
  // starts.
  error_text = "Invalid QUILLON.EXE version number [" + ReleaseToText(release) + "].";

  const FirstUpdate first = FirstUpdateFor(release);
  switch (first.kind) {
    case FirstUpdate::kNothingToDo: return true;
    case FirstUpdate::kUnlisted: return false;
    case FirstUpdate::kStart: break;
  }
  replace::UpdateContext context{call, prepared, replace::EngineTableOps(call)};
  const std::vector<UpdateEntry> updates = CatalogueUpdates(context);
  AppliedFlags applied;
  return RunUpdates(first.start, updates, applied, error_text);
}

}  // namespace tabmend::engine
