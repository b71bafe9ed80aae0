#include "engine/catalogue_updates.h"

#include <string>

#include "context/update_message.h"
#include "convert/conversion.h"
#include "replace/multi_folder_update.h"
#include "replace/single_table_update.h"

namespace tabmend::engine {

namespace {

// Where a conversion finds the old tables: the folder's backup, or the live
// folder, which the update has not removed yet when it converts.
enum class OldTables { kBackup, kLive };

struct ConversionRow {
  Conversion name;
  convert::Conversion run;  // null: not in this build yet
  OldTables old;
};

// Every conversion the catalogue names, with the operation that carries it out.
constexpr ConversionRow kConversions[] = {
    {Conversion::kPhysicianIds, nullptr, OldTables::kBackup},
    {Conversion::kReferringFacilityIds, nullptr, OldTables::kBackup},
    {Conversion::kPurchasedServiceIds, nullptr, OldTables::kBackup},
    {Conversion::kLineProviderIds, nullptr, OldTables::kBackup},
    {Conversion::kPatientCbsa, nullptr, OldTables::kLive},
    {Conversion::kProviderPoaRequired, nullptr, OldTables::kBackup},
    {Conversion::kClaimDayCounts, nullptr, OldTables::kBackup},
    {Conversion::kSubmitterVersions, nullptr, OldTables::kBackup},
    {Conversion::kAttachNarratives, nullptr, OldTables::kBackup},
    {Conversion::kClaimDetails, nullptr, OldTables::kBackup},
    {Conversion::kClaimPayers, nullptr, OldTables::kBackup},
    {Conversion::kLineDetails, nullptr, OldTables::kBackup},
};

// The hook of a conversion this build has; empty otherwise.
replace::Conversion ConversionHook(Conversion conversion) {
  for (const ConversionRow& row : kConversions) {
    if (row.name != conversion || row.run == nullptr) continue;
    const convert::Conversion run = row.run;
    const bool live = row.old == OldTables::kLive;
    return [run, live](replace::UpdateContext& context, const std::string& old_folder,
                       const std::string& new_folder) {
      return run(context.call, live ? context.call.state.dirs.DataDir : old_folder, new_folder);
    };
  }
  return {};
}

replace::SingleTableUpdate SingleTable(const CatalogueRow& row) {
  replace::SingleTableUpdate update;
  update.number = row.number;
  update.tables = {std::string(row.tables[0])};
  update.memo = row.memo;
  update.test = row.test;
  update.clone = row.clone;
  update.locate = row.locate;
  update.conversion = ConversionHook(row.conversion);
  return update;
}

replace::MultiFolderUpdate MultiFolder(const CatalogueRow& row) {
  replace::MultiFolderUpdate update;
  update.replacement = SingleTable(row);
  update.replacement.tables.clear();
  for (std::size_t i = 0; i < row.TableCount(); ++i) {
    update.replacement.tables.emplace_back(row.tables[i]);
  }
  update.marker = std::string(row.marker);
  update.all_folders = row.kind == Template::kAllFolder;
  return update;
}

bool IsSingleTable(const CatalogueRow& row) {
  return row.kind == Template::kSingleTable || row.kind == Template::kSingleTableVariant;
}

UpdateEntry NotBuilt(int number) {
  return {number,
          [](bool& applied) {
            applied = false;
            return true;
          },
          [] {}};
}

// An update whose conversion this build does not have yet. Passing over it
// while a table of one of its folders still needs it would report success
// and lose data: a later update replaces the same table without the old
// field, and its values could then never be converted. So the run stops
// there, before anything is touched.
UpdateEntry ConversionMissing(const CatalogueRow& row, replace::UpdateContext& context) {
  const replace::NeedTest test = row.test;
  const int number = row.number;
  const bool single = IsSingleTable(row);
  const replace::MultiFolderUpdate update = single ? replace::MultiFolderUpdate{} : MultiFolder(row);
  return {number,
          [&context, test, number, single, update](bool& applied) {
            applied = false;
            const std::string& data = context.call.state.dirs.DataDir;
            const replace::FolderList folders =
                single ? replace::FolderList{{}} : replace::ListFolders(context, update);
            for (const replace::FolderEntry& f : folders) {
              if (context.ops.needed(test, data + f.name)) {
                context.call.state.ErrorText =
                    context::UpdateMessage(number, context::kCannotConvert);
                return false;
              }
            }
            return true;
          },
          [] {}};
}

}  // namespace

bool IsBuilt(const CatalogueRow& row) {
  if (row.conversion != Conversion::kNone && !ConversionHook(row.conversion)) return false;
  return row.kind != Template::kIntroduction;
}

UpdateEntry UpdateFor(const CatalogueRow& row, replace::UpdateContext& context) {
  if (!IsBuilt(row)) {
    if (row.conversion != Conversion::kNone) return ConversionMissing(row, context);
    return NotBuilt(row.number);
  }
  switch (row.kind) {
    case Template::kSingleTable:
    case Template::kSingleTableVariant: {
      replace::SingleTableUpdate update = SingleTable(row);
      return {row.number,
              [&context, update](bool& applied) {
                return replace::RunSingleTableUpdate(context, update, applied);
              },
              [&context, update] { replace::RestoreSingleTableUpdate(context, update); }};
    }
    case Template::kMultiFolder:
    case Template::kAllFolder: {
      replace::MultiFolderUpdate update = MultiFolder(row);
      return {row.number,
              [&context, update](bool& applied) {
                return replace::RunMultiFolderUpdate(context, update, applied);
              },
              [&context, update] { replace::RestoreMultiFolderUpdate(context, update); }};
    }
    default:
      return NotBuilt(row.number);
  }
}

std::vector<UpdateEntry> CatalogueUpdates(replace::UpdateContext& context) {
  std::vector<UpdateEntry> entries;
  for (const CatalogueRow& row : Catalogue()) entries.push_back(UpdateFor(row, context));
  return entries;
}

}  // namespace tabmend::engine
