/*
 * Opens "submit" in new_folder, looks up its fields once, then walks the records and writes the
 * kSettings values into each one not marked deleted. fields[i] belongs to kSettings[i], so both
 * arrays are walked by the same index. A failed lookup, write or skip returns false before Close
 * is reached.
 */
#include "convert/submitter_versions.h"

#include <iterator>

#include "convert/open_at_top.h"
#include "xbase/table_calls.h"

namespace tabmend::convert {

namespace {

constexpr const char* kVersion = "004010A1";

// What each submitter gets, in the order it is assigned.
struct Setting {
  const char* field;
  const char* value;
  bool type_one_only;  // cleared for submitters of any other type
};

constexpr Setting kSettings[] = {
    {"S_ANSIVER", kVersion, false},  {"S_ANSIVDN", kVersion, true},
    {"S_ANSIV270", kVersion, false}, {"S_ANSIV276", kVersion, false},
    {"S_OUTPUT", "A", false},
};

}  // namespace

bool ConvertSubmitterVersions(context::Call& call, const std::string& /*old_folder*/,
                              const std::string& new_folder) {
  ConvertTable submitters{call};
  bool any = false;
  if (!OpenAtTop(submitters, new_folder, "submit", {}, &any)) return false;

  xbase::Field* type = submitters.Optional("S_TYPE");
  xbase::Field* fields[std::size(kSettings)];
  for (std::size_t i = 0; i < std::size(kSettings); ++i) {
    fields[i] = submitters.Required(kSettings[i].field);
  }
  if (!submitters.ok()) return false;

  bool error = false;
  for (bool on = any; on; on = submitters.Skip(&error)) {
    if (xbase::d4deleted(submitters.table()) != 0) continue;
    const bool type_one = Text(type) == "1";
    for (std::size_t i = 0; i < std::size(kSettings); ++i) {
      const Setting& s = kSettings[i];
      // With S_TYPE "2", S_ANSIVDN is overwritten with "" so no earlier version stays there; the
      // other four fields get their values whatever the type.
      if (!SetText(fields[i], s.type_one_only && !type_one ? "" : s.value)) return false;
    }
    if (!submitters.Write()) return false;
  }
  // The loop ends both after the last record and on a failed skip; only this flag tells them
  // apart.
  if (error) return false;
  return submitters.Close();
}

}  // namespace tabmend::convert
