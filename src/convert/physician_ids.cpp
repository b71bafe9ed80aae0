#include "convert/claim_key.h"
#include "convert/identifier_conversion.h"
#include "convert/identifier_rules.h"
#include "convert/provider_ids.h"

namespace tabmend::convert {

namespace {

// The fields of one physician slot of the claim record: the name, which
// stays in the claim table, and the identifiers, which move.
struct SlotNames {
  std::string_view last, first, middle;
  ClaimRoleNames ids;  // its code unused: which role a slot feeds depends on the moves
};

enum Slot { kAttending, kOperating, kOther1, kOther2, kSlots };

constexpr SlotNames kSlotNames[kSlots] = {
    {"C_ATTENDLN", "C_ATTENDFN", "C_ATTENDMI", {{}, "C_ATTENDID", "C_ATTENDTP", "C_ATTEND", "C_ATTENDQ"}},
    {"C_OPERPLN", "C_OPERPFN", "C_OPERPMI", {{}, "C_OPERPID", "C_OPERPTP", "C_OPERPHYS", "C_OPERQ"}},
    {"C_OTHER1LN", "C_OTHER1FN", "C_OTHER1MI", {{}, "C_OTHER1ID", "C_OTHER1TP", "C_OTHER1", "C_OTHER1Q"}},
    {"C_OTHER2LN", "C_OTHER2FN", "C_OTHER2MI", {{}, "C_OTHER2ID", "C_OTHER2TP", "C_OTHER2", "C_OTHER2Q"}},
};

constexpr std::string_view kCodes[] = {"ATTC", "OPRC", "OTHC"};

struct NameFields {
  xbase::Field* last = nullptr;
  xbase::Field* first = nullptr;
  xbase::Field* middle = nullptr;
};

// Field to field; a name field the old table lacks empties its target.
bool CopyName(const NameFields& to, const NameFields& from) {
  const auto copy = [](xbase::Field* target, xbase::Field* source) {
    if (source == nullptr) return SetText(target, "");
    return target != nullptr && xbase::f4assignField(target, source) == 0;
  };
  return copy(to.last, from.last) && copy(to.first, from.first) && copy(to.middle, from.middle);
}

class Rule final : public RecordRule {
 public:
  bool Bind(ConvertTable& old_table, ConvertTable* new_claims) override {
    claims_ = new_claims;
    claim_ = old_table.Required("CLAIM");
    for (int s = 0; s < kSlots; ++s) {
      const SlotNames& names = kSlotNames[s];
      old_names_[s] = {old_table.Optional(names.last), old_table.Optional(names.first),
                       old_table.Optional(names.middle)};
      ids_[s] = names.ids.Bind(old_table);
    }
    // The slots that names move into must be there to be written.
    for (const Slot s : {kOperating, kOther1}) {
      const SlotNames& names = kSlotNames[s];
      new_names_[s] = {claims_->Required(names.last), claims_->Required(names.first),
                       claims_->Required(names.middle)};
    }
    return old_table.ok() && claims_->ok();
  }

  bool Apply(const IdentifierTable& ids) override {
    const std::string claim = xbase::f4str(claim_);
    ClaimNumber number = 0;
    if (!ParseClaimNumber(claim, static_cast<int>(claim.size()), &number)) return false;
    // A claim whose new record is missing cannot be converted; one marked
    // deleted must not take the live claim's names.
    if (claims_->Seek(ClaimKey(number), true) != SeekAnswer::kFound) return false;

    const bool operating = Present(kOperating);
    const bool other1 = Present(kOther1);
    const bool other2 = Present(kOther2);
    const bool other1_up = other2 && !operating && other1;
    const bool other2_up = other2 && (!operating || !other1);
    if (other1_up && !CopyName(new_names_[kOperating], old_names_[kOther1])) return false;
    if (other2_up && !CopyName(new_names_[kOther1], old_names_[kOther2])) return false;
    if ((other1_up || other2_up) && !claims_->Write()) return false;

    return AddRoleIdentifiers(ids, claim, "ATTC", ids_[kAttending]) &&
           AddRoleIdentifiers(ids, claim, "OPRC", ids_[other1_up ? kOther1 : kOperating]) &&
           AddRoleIdentifiers(ids, claim, "OTHC", ids_[other2_up ? kOther2 : kOther1]);
  }

 private:
  // A slot holds a physician when it has a last name or a provider number.
  bool Present(Slot s) const {
    return !Text(old_names_[s].last).empty() || !Text(ids_[s].number).empty();
  }

  ConvertTable* claims_ = nullptr;
  xbase::Field* claim_ = nullptr;
  NameFields old_names_[kSlots];
  NameFields new_names_[kSlots];
  ClaimRoleFields ids_[kSlots];
};

}  // namespace

bool ConvertPhysicianIds(context::Call& call, const std::string& old_folder,
                         const std::string& new_folder) {
  Rule rule;
  return ConvertIdentifiers(call, old_folder, new_folder,
                            {"bcclaim", "CLM_ALL", "bcclaim", "bcrecid", kCodes}, rule);
}

}  // namespace tabmend::convert
