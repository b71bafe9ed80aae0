// What the conversions this build runs do to the tables beyond the field
// copy, for the whole-run checks: the related tables they append to, and
// the old fields they overwrite by design.
#pragma once

#include <string>

#include "engine/catalogue.h"
#include "engine/catalogue_updates.h"

namespace tabmend::testing {

// Whether a conversion this build runs appends to the table: it is one of
// the related tables that a converting row replaces beside its first one.
inline bool ConversionAppendsTo(const std::string& table) {
  for (const engine::CatalogueRow& row : engine::Catalogue()) {
    if (row.conversion == engine::Conversion::kNone || !engine::IsBuilt(row)) continue;
    for (std::size_t i = 1; i < row.TableCount(); ++i) {
      if (row.tables[i] == table) return true;
    }
  }
  return false;
}

// Whether a run from `start` overwrites the table's old field by design:
// the submitters' versions and output type are set whatever they held.
inline bool ConversionOverwrites(const std::string& table, const std::string& field, int start) {
  struct Overwrite {
    int update;
    const char* table;
    const char* fields[5];
  };
  static constexpr Overwrite kOverwrites[] = {
      {163, "submit", {"S_ANSIVER", "S_ANSIVDN", "S_ANSIV270", "S_ANSIV276", "S_OUTPUT"}},
  };
  for (const Overwrite& o : kOverwrites) {
    if (start > o.update || table != o.table) continue;
    for (const char* f : o.fields) {
      if (field == f) return true;
    }
  }
  return false;
}

}  // namespace tabmend::testing
