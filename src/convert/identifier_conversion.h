// The frame that the provider identifier conversions share. Each walks one
// old claim or line table and rebuilds, in the folder's identifier table,
// the records of its role codes from the old fixed fields: first every
// record of those codes already there is deleted (so a second run gives the
// same records as the first), then each live old record gets its record
// rule, and at the end the identifier table is packed and reindexed.
//
// Tables are opened with their production indexes, walked in tag order,
// and closed old table first, then the new claim table, then the
// identifier table, on every way out; the engine's error is cleared after.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "context/call.h"
#include "convert/convert_table.h"
#include "convert/identifier_record.h"

namespace tabmend::convert {

// What turns one old record into identifier records. The frame binds it
// once and then applies it to every live record of the old table.
class RecordRule {
 public:
  virtual ~RecordRule() = default;
  // Looks up the old table's fields (and the new claim table's, when the
  // conversion opens it); false when the conversion cannot run.
  virtual bool Bind(ConvertTable& old_table, ConvertTable* new_claims) = 0;
  // The current old record; false on the first failure.
  virtual bool Apply(const IdentifierTable& ids) = 0;
};

struct IdentifierConversion {
  std::string_view old_table;  // walked from the old folder
  std::string_view walk_tag;
  // Also opened from the new folder (tag "CLM_ALL") and reindexed at the
  // end when not empty: the claim table whose records the rule changes.
  std::string_view new_claims;
  std::string_view id_table;  // "bcrecid" or "bsrecid", walked by "ID_CLAIM"
  std::span<const std::string_view> roles;  // the role codes rebuilt
};

// Folders get their trailing "\" where missing. True when the folder is
// converted, also when there was nothing to convert.
bool ConvertIdentifiers(context::Call& call, const std::string& old_folder,
                        const std::string& new_folder, const IdentifierConversion& conversion,
                        RecordRule& rule);

}  // namespace tabmend::convert
