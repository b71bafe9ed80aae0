#include "engine/catalogue_updates.h"

#include <string>

#include "context/update_message.h"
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

UpdateEntry NotBuilt(int number) {
  return {number,
          [](bool& applied) {
            applied = false;
            return true;
          },
          [] {}};
}

// A single-table update whose conversion this build does not have yet.
// Passing over it while its table still needs it would report success and
// lose data: a later update replaces the same table without the old field,
// and its values could then never be converted. So the run stops there.
UpdateEntry ConversionMissing(const CatalogueRow& row, replace::UpdateContext& context) {
  const replace::NeedTest test = row.test;
  const int number = row.number;
  return {number,
          [&context, test, number](bool& applied) {
            applied = false;
            if (!context.ops.needed(test, context.call.state.dirs.DataDir)) return true;
            context.call.state.ErrorText = context::UpdateMessage(number, context::kCannotConvert);
            return false;
          },
          [] {}};
}

}  // namespace

bool IsBuilt(const CatalogueRow& row) {
  if (row.conversion != Conversion::kNone && !ConversionHook(row.conversion)) return false;
  return row.kind == Template::kSingleTable || row.kind == Template::kSingleTableVariant;
}

Readiness ReadinessOf(const CatalogueRow& row) {
  if (IsBuilt(row)) return Readiness::kBuilt;
  const bool single = row.kind == Template::kSingleTable || row.kind == Template::kSingleTableVariant;
  return single && row.conversion != Conversion::kNone ? Readiness::kStopsIfNeeded
                                                       : Readiness::kPassedOver;
}

UpdateEntry UpdateFor(const CatalogueRow& row, replace::UpdateContext& context) {
  switch (ReadinessOf(row)) {
    case Readiness::kBuilt: break;
    case Readiness::kStopsIfNeeded: return ConversionMissing(row, context);
    case Readiness::kPassedOver: return NotBuilt(row.number);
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
