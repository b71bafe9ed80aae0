/*
 * Supplies the table names, the role code and the per-record rule for purchased service
 * identifiers, and leaves the run itself to ConvertIdentifiers. Bind must come before Apply, which
 * reads the current line record through the field pointers that Bind stored.
 */
#include "convert/identifier_conversion.h"
#include "convert/identifier_rules.h"
#include "convert/provider_ids.h"

namespace tabmend::convert {

namespace {

constexpr std::string_view kCodes[] = {"PSSL"};

class Rule final : public RecordRule {
 public:
  bool Bind(ConvertTable& old_table, ConvertTable*) override {
    claim_ = old_table.Required("CLAIM");
    line_ = old_table.Required("LINE");
    // The identifier and its qualifier are optional: a line table without them still binds, and
    // Apply then passes their null pointers on.
    id_ = old_table.Optional("L_PURSVCID");
    qualifier_ = old_table.Optional("L_PURSVCTP");
    return old_table.ok();
  }
  bool Apply(const IdentifierTable& ids) override {
    return AddPurchasedServiceIdentifier(ids, xbase::f4str(claim_), Number(line_), id_, qualifier_);
  }

 private:
  xbase::Field* claim_ = nullptr;
  xbase::Field* line_ = nullptr;
  xbase::Field* id_ = nullptr;
  xbase::Field* qualifier_ = nullptr;
};

}  // namespace

bool ConvertPurchasedServiceIds(context::Call& call, const std::string& old_folder,
                                const std::string& new_folder) {
  Rule rule;
  return ConvertIdentifiers(call, old_folder, new_folder,
                            {"bslines", "L_CLAIM", {}, "bsrecid", kCodes}, rule);
}

}  // namespace tabmend::convert
