/*
 * Rebuilds the line-level provider identifiers in bsrecid from the old service lines.
 * ConvertIdentifiers binds the rule once and then applies it to each live line, which writes the
 * roles in table order. The codes to delete are taken from the same role table, so what is cleared
 * and what is written stay in step.
 */
#include "convert/identifier_conversion.h"
#include "convert/identifier_rules.h"
#include "convert/provider_ids.h"

namespace tabmend::convert {

namespace {

constexpr LineRoleNames kRoles[] = {
    {"SUPL", "LA_SUPR", "LA_SUPRTP", "LA_SUPRUPN", "LA_SUPRUTP"},
    {"ORDL", "LA_ORDR", "LA_ORDRTP", "LA_ORDRUPN", "LA_ORDRUTP"},
    {"REFL", "LA_REFR", "LA_REFRTP", "LA_REFRUPN", "LA_REFRUTP"},
    {"FACL", "LA_FACID", "LA_FACIDTP", "LA_FACTXID", "LA_FACTXTP"},
};
constexpr auto kCodes = CodesOf(kRoles);

class Rule final : public RecordRule {
 public:
  bool Bind(ConvertTable& old_table, ConvertTable*) override {
    claim_ = old_table.Required("CLAIM");
    line_ = old_table.Required("LINE");
    for (std::size_t i = 0; i < std::size(kRoles); ++i) fields_[i] = kRoles[i].Bind(old_table);
    return old_table.ok();
  }
  bool Apply(const IdentifierTable& ids) override {
    // Kept untrimmed, because AppendRole takes the text's length as the width of the claim field.
    const std::string claim = xbase::f4str(claim_);
    const long line = Number(line_);
    for (std::size_t i = 0; i < std::size(kRoles); ++i) {
      if (!AddLineIdentifiers(ids, claim, line, kRoles[i].code, fields_[i])) return false;
    }
    return true;
  }

 private:
  xbase::Field* claim_ = nullptr;
  xbase::Field* line_ = nullptr;
  LineRoleFields fields_[std::size(kRoles)];
};

}  // namespace

bool ConvertLineProviderIds(context::Call& call, const std::string& old_folder,
                            const std::string& new_folder) {
  Rule rule;
  // The empty third value means no claim table is opened, so Bind receives null there and ignores
  // it.
  return ConvertIdentifiers(call, old_folder, new_folder,
                            {"bslinesa", "L_CLAIM", {}, "bsrecid", kCodes}, rule);
}

}  // namespace tabmend::convert
