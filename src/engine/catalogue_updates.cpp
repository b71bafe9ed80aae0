#include "engine/catalogue_updates.h"

#include <string>

#include "context/update_message.h"
#include "replace/multi_folder_update.h"
#include "replace/single_table_update.h"

namespace tabmend::engine {

namespace {

// The conversions this build has, by the catalogue's name for them.
replace::Conversion ConversionHook(Conversion conversion) {
  switch (conversion) {
    case Conversion::kNone:
    default:
      return {};
  }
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
