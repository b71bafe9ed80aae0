/*
 * Works out what a run would still replace by walking the catalogue from the release's first
 * update number. FoldersNeeding asks a row's test for its folders, while introductions are checked
 * by looking for missing files. Each hit goes through Note, which gathers them by folder and
 * table.
 */
#include "engine/old_structures.h"

#include <algorithm>

#include "engine/catalogue.h"
#include "engine/update_structures.h"
#include "replace/archive_folders.h"
#include "replace/update_needed.h"

namespace tabmend::engine {

namespace {

// The data directory first, then every claim archive folder holding `marker`.
std::vector<std::string> ClaimFolders(context::Call& call, std::string_view marker) {
  const std::string& data = call.state.dirs.DataDir;
  std::vector<std::string> folders;
  for (const replace::FolderEntry& f : replace::ClaimFolderList(call.os, data, std::string(marker))) {
    folders.push_back(data + f.name);
  }
  return folders;
}

// Keeps one entry per folder and table: a "submit" that needs updates 92 and 104 gives a single
// entry with updates {92, 104}. The returned reference points into found->tables, so use it before
// the next call, which may move the entries.
OldTable& Note(OldStructures* found, const std::string& folder, std::string_view base, int update) {
  const std::string table = std::string(base) + ".dbf";
  for (OldTable& t : found->tables) {
    if (t.folder == folder && t.table == table) {
      if (std::find(t.updates.begin(), t.updates.end(), update) == t.updates.end()) {
        t.updates.push_back(update);
      }
      return t;
    }
  }
  found->tables.push_back({folder, table, {update}});
  return found->tables.back();
}

// The folders whose table the update would still replace.
std::vector<std::string> FoldersNeeding(context::Call& call, const CatalogueRow& row) {
  const std::string& data = call.state.dirs.DataDir;
  std::vector<std::string> needing;
  switch (row.kind) {
    case Template::kSingleTable:
    case Template::kSingleTableVariant:
    case Template::kAllFolder:
      // An all-folder update decides once, on the data directory's table.
      if (replace::UpdateNeeded(call, row.test, data)) needing.push_back(data);
      break;
    case Template::kMultiFolder:
      for (const std::string& f : ClaimFolders(call, row.marker)) {
        if (replace::UpdateNeeded(call, row.test, f)) needing.push_back(f);
      }
      break;
    case Template::kIntroduction: break;
  }
  return needing;
}

}  // namespace

OldStructures FindOldStructures(context::Call& call, std::string_view version_text) {
  OldStructures found;
  ReleaseNumber release;
  if (!InstalledRelease(call, version_text, &release)) return found;
  found.release_found = true;
  found.release = ReleaseToText(release);
  found.first = FirstUpdateFor(release);
  // Only kStart comes with updates to check; for other kinds the release and the kind are returned
  // with no tables.
  if (found.first.kind != FirstUpdate::kStart) return found;

  for (const CatalogueRow& row : Catalogue()) {
    if (row.number < found.first.start) continue;
    if (row.kind == Template::kIntroduction) {
      for (const std::string& f : ClaimFolders(call, row.marker)) {
        for (std::size_t i = 0; i < row.TableCount(); ++i) {
          if (!call.os.IsFile(f + std::string(row.tables[i]) + ".dbf")) {
            Note(&found, f, row.tables[i], row.number).brought_in = true;
          }
        }
      }
      continue;
    }
    // Only the first table is noted, as it is the one the test was made on.
    for (const std::string& f : FoldersNeeding(call, row)) Note(&found, f, row.tables[0], row.number);
  }
  return found;
}

}  // namespace tabmend::engine
