/*
 * Walks the new patient table in record order and, for each live patient without a code, seeks the
 * same control number in the old table and copies its code over. Both tables stay open for the
 * whole walk, and any failure ends it early with the records already written left changed.
 */
#include "convert/patient_cbsa.h"

#include "convert/open_at_top.h"
#include "xbase/table_calls.h"

namespace tabmend::convert {

bool ConvertPatientCbsa(context::Call& call, const std::string& old_folder,
                        const std::string& new_folder) {
  // Closed in reverse: the old table first.
  ConvertTable patients{call};
  ConvertTable old{call};
  bool any = false;
  bool old_any = false;
  if (!OpenAtTop(patients, new_folder, "patient", {}, &any)) return false;
  xbase::Field* pcn = patients.Required("PT_PCN");
  xbase::Field* cbsa = patients.Required("PT_CBSA");
  if (!patients.ok()) return false;

  if (!OpenAtTop(old, old_folder, "patient", "BY_PCN", &old_any)) return false;
  xbase::Field* msa = old.Optional("PT_MSA");

  if (msa != nullptr) {
    bool error = false;
    for (bool on = any; on; on = patients.Skip(&error)) {
      // A code already present is never overwritten, so a second run passes over the patients
      // filled by the first.
      if (xbase::d4deleted(patients.table()) != 0 || !Text(cbsa).empty()) continue;
      const std::string key = xbase::f4str(pcn);
      const SeekAnswer found = old.Seek(key, /*live_only=*/true);
      if (found == SeekAnswer::kError) return false;
      if (found == SeekAnswer::kNone) continue;
      const std::string code = Text(msa);
      if (code.empty()) continue;
      if (!SetText(cbsa, code) || !patients.Write()) return false;
    }
    // The loop ends alike at the end of the table and on a failed skip; only this flag tells them
    // apart.
    if (error) return false;
  }
  const bool old_closed = old.Close();
  // The old table's result is kept in a variable so that the new table is closed even when the
  // first close failed.
  return patients.Close() && old_closed;
}

}  // namespace tabmend::convert
