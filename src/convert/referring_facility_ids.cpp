/*
 * Moves the identifiers of two claim roles, described by one table of role codes and field names,
 * by handing a rule to ConvertIdentifiers. Bind resolves the fields of each role, and Apply later
 * adds the identifiers of both roles for the current claim.
 */
#include "convert/identifier_conversion.h"
#include "convert/identifier_rules.h"
#include "convert/provider_ids.h"

namespace tabmend::convert {

namespace {

constexpr ClaimRoleNames kRoles[] = {
    {"REFC", "C_REFTAXID", "C_REFTAXTP", "C_REFUPIN", "C_REFIDTP"},
    {"FACC", "C_FACTAXID", "C_FACTAXTP", "C_FACID", "C_FACIDTP"},
};
// Derived from kRoles, so a role added there brings its code into the conversion as well.
constexpr auto kCodes = CodesOf(kRoles);

class Rule final : public RecordRule {
 public:
  bool Bind(ConvertTable& old_table, ConvertTable*) override {
    claim_ = old_table.Required("CLAIM");
    // Slot i holds the fields of kRoles[i]; Apply pairs code and fields by that same index.
    for (std::size_t i = 0; i < std::size(kRoles); ++i) fields_[i] = kRoles[i].Bind(old_table);
    return old_table.ok();
  }
  bool Apply(const IdentifierTable& ids) override {
    const std::string claim = xbase::f4str(claim_);
    for (std::size_t i = 0; i < std::size(kRoles); ++i) {
      // The first failure ends the record, so a failed REFC leaves FACC untried.
      if (!AddRoleIdentifiers(ids, claim, kRoles[i].code, fields_[i])) return false;
    }
    return true;
  }

 private:
  xbase::Field* claim_ = nullptr;
  ClaimRoleFields fields_[std::size(kRoles)];
};

}  // namespace

bool ConvertReferringFacilityIds(context::Call& call, const std::string& old_folder,
                                 const std::string& new_folder) {
  Rule rule;
  return ConvertIdentifiers(call, old_folder, new_folder,
                            {"bsclaim", "CLM_ALL", {}, "bsrecid", kCodes}, rule);
}

}  // namespace tabmend::convert
