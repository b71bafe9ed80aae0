#include "engine/catalogue_updates.h"

#include <string>

#include "replace/single_table_update.h"

namespace tabmend::engine {

namespace {

// The conversions this build has, by the catalogue's name for them.
std::function<bool(replace::UpdateContext&)> ConversionHook(Conversion conversion) {
  switch (conversion) {
    case Conversion::kNone:
    default:
      return {};
  }
}

replace::SingleTableUpdate SingleTable(const CatalogueRow& row) {
  replace::SingleTableUpdate update;
  update.number = row.number;
  update.table = {std::string(row.tables[0]), row.memo == MemoRule::kYes};
  update.test = row.test;
  update.clone = row.clone;
  update.locate = row.locate;
  update.conversion = ConversionHook(row.conversion);
  return update;
}

UpdateEntry NotBuilt(int number) {
  return {number,
          [](bool& applied) {
            applied = false;
            return true;
          },
          [] {}};
}

}  // namespace

bool IsBuilt(const CatalogueRow& row) {
  if (row.conversion != Conversion::kNone && !ConversionHook(row.conversion)) return false;
  return row.kind == Template::kSingleTable || row.kind == Template::kSingleTableVariant;
}

UpdateEntry UpdateFor(const CatalogueRow& row, replace::UpdateContext& context) {
  if (!IsBuilt(row)) return NotBuilt(row.number);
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
