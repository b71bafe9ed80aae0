#include "convert/identifier_conversion.h"

#include <algorithm>

#include "context/directories.h"
#include "xbase/index_calls.h"
#include "xbase/table_calls.h"

namespace tabmend::convert {

namespace {

bool IsRole(std::string_view type, std::span<const std::string_view> roles) {
  return std::find(roles.begin(), roles.end(), type) != roles.end();
}

// Marks every live record of the roles deleted; the pack at the end
// removes them, together with what the copy or an earlier attempt left.
bool RemoveRoles(ConvertTable& table, xbase::Field* type,
                 std::span<const std::string_view> roles) {
  bool error = false;
  for (bool on = table.Top(&error); on; on = table.Skip(&error)) {
    if (xbase::d4deleted(table.table()) != 0 || !IsRole(Text(type), roles)) continue;
    if (xbase::d4delete(table.table()) != 0) return false;
  }
  if (error) return false;
  table.Top(&error);
  return !error;
}

bool Walk(ConvertTable& old_table, RecordRule& rule, const IdentifierTable& ids) {
  bool error = false;
  for (bool on = old_table.Top(&error); on; on = old_table.Skip(&error)) {
    if (xbase::d4deleted(old_table.table()) != 0) continue;
    if (!rule.Apply(ids)) return false;
  }
  return !error;
}

bool Convert(const std::string& old_folder, const std::string& new_folder,
             const IdentifierConversion& conversion, RecordRule& rule, ConvertTable& old_table,
             ConvertTable& claims, ConvertTable& id_table) {
  bool error = false;
  if (!old_table.Open(old_folder, conversion.old_table, conversion.walk_tag)) return false;
  old_table.Top(&error);
  if (error) return false;
  const bool with_claims = !conversion.new_claims.empty();
  if (with_claims && !claims.Open(new_folder, conversion.new_claims, "CLM_ALL")) return false;
  if (!id_table.Open(new_folder, conversion.id_table, "ID_CLAIM")) return false;
  IdentifierTable ids;
  if (!ids.Bind(id_table)) return false;
  if (!RemoveRoles(id_table, ids.type(), conversion.roles)) return false;
  if (!rule.Bind(old_table, with_claims ? &claims : nullptr)) return false;
  // Nothing seeks the identifier table from here on: its tags are left
  // behind during the appends and rebuilt once after the pack, rather than
  // kept up to date record by record and then rebuilt twice over.
  if (!id_table.CloseIndex()) return false;
  if (!Walk(old_table, rule, ids)) return false;
  if (with_claims && xbase::d4reindex(claims.table()) != 0) return false;
  return xbase::d4pack(id_table.table()) == 0 && id_table.OpenIndex() &&
         xbase::d4reindex(id_table.table()) == 0;
}

}  // namespace

bool ConvertIdentifiers(context::Call& call, const std::string& old_folder,
                        const std::string& new_folder, const IdentifierConversion& conversion,
                        RecordRule& rule) {
  ConvertTable old_table(call);
  ConvertTable claims(call);
  ConvertTable id_table(call);
  const bool converted =
      Convert(context::AddTrailingBackslash(old_folder), context::AddTrailingBackslash(new_folder),
              conversion, rule, old_table, claims, id_table);
  // Buffered records reach the files only when a table closes.
  const bool old_closed = old_table.Close();
  const bool claims_closed = claims.Close();
  const bool ids_closed = id_table.Close();
  xbase::code4errorCode(call.state.EngineHandle, 0);
  return converted && old_closed && claims_closed && ids_closed;
}

}  // namespace tabmend::convert
