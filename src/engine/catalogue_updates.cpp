#include "engine/catalogue_updates.h"

#include <string>

#include "context/update_message.h"
#include "convert/attach_narratives.h"
#include "convert/claim_day_counts.h"
#include "convert/claim_details.h"
#include "convert/claim_payers.h"
#include "convert/conversion.h"
#include "convert/line_details.h"
#include "convert/patient_cbsa.h"
#include "convert/provider_ids.h"
#include "convert/provider_poa_required.h"
#include "convert/submitter_versions.h"
#include "replace/multi_folder_update.h"
#include "replace/single_table_update.h"
#include "replace/table_introduction.h"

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
    {Conversion::kPhysicianIds, convert::ConvertPhysicianIds, OldTables::kBackup},
    {Conversion::kReferringFacilityIds, convert::ConvertReferringFacilityIds, OldTables::kBackup},
    {Conversion::kPurchasedServiceIds, convert::ConvertPurchasedServiceIds, OldTables::kBackup},
    {Conversion::kLineProviderIds, convert::ConvertLineProviderIds, OldTables::kBackup},
    {Conversion::kPatientCbsa, convert::ConvertPatientCbsa, OldTables::kLive},
    {Conversion::kProviderPoaRequired, convert::ConvertProviderPoaRequired, OldTables::kBackup},
    {Conversion::kClaimDayCounts, convert::ConvertClaimDayCounts, OldTables::kBackup},
    {Conversion::kSubmitterVersions, convert::ConvertSubmitterVersions, OldTables::kBackup},
    {Conversion::kAttachNarratives, convert::ConvertAttachNarratives, OldTables::kBackup},
    {Conversion::kClaimDetails, convert::ConvertClaimDetails, OldTables::kBackup},
    {Conversion::kClaimPayers, convert::ConvertClaimPayers, OldTables::kBackup},
    {Conversion::kLineDetails, convert::ConvertLineDetails, OldTables::kBackup},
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

UpdateEntry Introduction(const CatalogueRow& row, replace::UpdateContext& context) {
  replace::TableIntroduction intro;
  intro.number = row.number;
  intro.marker = std::string(row.marker);
  for (std::size_t i = 0; i < row.TableCount(); ++i) intro.tables.emplace_back(row.tables[i]);
  intro.clone = row.clone;
  // Nothing to undo: the flag is never set, so the restore is never called.
  return {row.number,
          [&context, intro](bool& applied) {
            return replace::RunTableIntroduction(context.call, intro, applied);
          },
          [] {}};
}

}  // namespace

bool IsBuilt(const CatalogueRow& row) {
  // Every template is built; only conversions may still be missing.
  return row.conversion == Conversion::kNone || static_cast<bool>(ConversionHook(row.conversion));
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
    case Template::kIntroduction:
      return Introduction(row, context);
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
