/*
 * Walks the old payer records in claim order, gathers one claim's payers into three slots and
 * settles each claim when the next one starts or the walk ends. Settling shifts the MSP types,
 * then updates the new payer record and appends identifier and amount records for each slot that
 * has something to write. The five open tables, the slots and the per-claim qualifier are the
 * shared state. Tables must be open before their fields are looked up, and claims must arrive in
 * ascending order, because the deferred indexes expect seeks that move forward. The first failure
 * ends the run with false, and the frame still closes the tables.
 */
#include "convert/claim_payers.h"

#include <array>
#include <optional>
#include <string_view>

#include "convert/claim_key.h"
#include "convert/conversion_run.h"
#include "convert/convert_table.h"
#include "convert/identifier_record.h"
#include "convert/payer_amount_record.h"
#include "xbase/index_calls.h"
#include "xbase/table_calls.h"

namespace tabmend::convert {

namespace {

constexpr std::size_t kAuthorisations = 3;
// Entry i here pairs with entry i of the type fields below, so both lists must keep the same
// order.
constexpr std::array<std::string_view, kAuthorisations> kAuthorisationFields = {
    "CP_PRIAUT", "CP_PRIAUT2", "CP_PRIAUT3"};
constexpr std::array<std::string_view, kAuthorisations> kAuthorisationTypeFields = {
    "CP_PRIATP", "CP_PRIATP2", "CP_PRIATP3"};

// The four amounts of a payer and the records they become.
enum class AmountKind { kAmount, kAdjustment };
struct AmountRule {
  std::string_view field;
  AmountKind kind;
  std::string_view code;    // amount qualifier, or adjustment group
  std::string_view reason;  // adjustment reason
};
// The order here is also the order of PayerItem::amounts, so index i means the same amount in
// both. For payer "01", a CP_DEDUCT of 50 becomes a "CP" record with group "PR" and reason "1".
constexpr std::array<AmountRule, 4> kAmountRules = {{
    {"CP_ALLOW", AmountKind::kAmount, "B6", ""},
    {"CP_PAID", AmountKind::kAmount, "D", ""},
    {"CP_DEDUCT", AmountKind::kAdjustment, "PR", "1"},
    {"CP_COINS", AmountKind::kAdjustment, "PR", "2"},
}};

// Only the first two payers' amounts have a record type.
struct PayerRecordTypes {
  std::string_view sequence;
  std::string_view amount;
  std::string_view adjustment;
};
constexpr std::array<PayerRecordTypes, 2> kPayerRecordTypes = {{
    {"01", "MP", "CP"},
    {"02", "MS", "CS"},
}};

// Answers an empty view for a sequence not in the table, which AddAmount takes as nothing to
// write. "02" with an adjustment gives "CS".
std::string_view RecordTypeOf(std::string_view sequence, AmountKind kind) {
  for (const PayerRecordTypes& t : kPayerRecordTypes) {
    if (t.sequence == sequence) return kind == AmountKind::kAmount ? t.amount : t.adjustment;
  }
  return {};
}

constexpr std::string_view kMedicare = "MCB";
constexpr std::string_view kAuthorisationType = "MSCP";

// One payer of the claim being read, as its old record held it.
struct PayerItem {
  std::string sequence;
  std::string msp_type;
  std::string line_of_business;
  std::array<std::string, kAuthorisations> authorisations;
  std::array<std::string, kAuthorisations> authorisation_types;
  // Zeroed so that a slot no record was read into reports no amount.
  std::array<double, kAmountRules.size()> amounts{};

  // Asked after Settle has shifted the types, so msp_type is by then the preceding payer's, while
  // line_of_business is still this payer's own. A slot never filled has an empty line of business
  // and so takes no type.
  bool SetsInsuranceType() const { return !msp_type.empty() && line_of_business == kMedicare; }
  bool HasAuthorisation() const {
    for (const std::string& a : authorisations) {
      if (!a.empty()) return true;
    }
    return false;
  }
  bool HasAmount() const {
    for (const double a : amounts) {
      if (a != 0) return true;
    }
    return false;
  }
};

// Slot 1: sequence "01"; slot 2: "02"; slot 3: the last other payer read.
using PayerSlots = std::array<PayerItem, 3>;

// Anything but an exact "01" or "02" shares the last slot, an empty sequence included.
std::size_t SlotOf(std::string_view sequence) {
  if (sequence == "01") return 0;
  if (sequence == "02") return 1;
  return 2;
}

// A payer sequence as the number an identifier record carries: digits only.
bool SequenceNumber(std::string_view text, long* number) {
  // Nine digits at most keep the value within a 32-bit long. "02" gives 2; on false, *number is
  // left untouched.
  if (text.empty() || text.size() > 9) return false;
  long value = 0;
  for (const char ch : text) {
    if (ch < '0' || ch > '9') return false;
    value = value * 10 + (ch - '0');
  }
  *number = value;
  return true;
}

class PayerConversion {
 public:
  explicit PayerConversion(context::Call& call)
      : old_claims_(call), old_payers_(call), new_payers_(call), amounts_(call), ids_(call) {}

  bool Run(const std::string& old_folder, const std::string& new_folder) {
    bool any = false;
    // LookUpFields comes last in the chain because it needs every table open. `any` decides
    // whether the walk below starts at all.
    if (!OpenAtTop(old_claims_, old_folder, "bsclaim", "C_CLAIM") ||
        !OpenAtTop(old_payers_, old_folder, "bscpayer", "CP_CLAIM", &any) ||
        !OpenAtTop(new_payers_, new_folder, "bscpayer", "CP_CLAIM") ||
        !OpenAtTop(amounts_, new_folder, "bscob", "BY_CLMTYP") ||
        !OpenAtTop(ids_, new_folder, "bsrecid", "BY_TYPE") || !LookUpFields()) {
      return false;
    }
    // The payers come in claim order and both tables are rebuilt at the end.
    if (!amounts_.DeferIndexUpkeep(kClaimKeyWidth) || !ids_.DeferIndexUpkeep(kClaimKeyWidth)) return false;
    bool error = false;

    PayerSlots slots;
    std::optional<ClaimNumber> previous;
    // Skip answers false both at the end and on failure; only `error` tells them apart. A
    // `continue` still moves on through Skip.
    for (bool on = any; on; on = old_payers_.Skip(&error)) {
      if (xbase::d4deleted(old_payers_.table()) != 0) continue;
      ClaimNumber claim = 0;
      if (!ReadClaimNumber(old_.claim, &claim)) return false;
      // A change of number marks the previous claim as complete, which relies on a claim's records
      // standing together in the CP_CLAIM order.
      if (previous.has_value() && claim != *previous) {
        if (!Settle(*previous, slots)) return false;
        // Without this, a claim with fewer payers would inherit those of the claim before.
        slots = {};
      }
      // A later record for the same slot replaces the earlier one whole: with sequences "03" and
      // then "04", only "04" is settled.
      ReadPayer(&slots[SlotOf(Text(old_.sequence))]);
      previous = claim;
    }
    // Checked before the last claim is settled, since after a failed Skip its payers may not all
    // have been read.
    if (error) return false;
    // No following claim triggers the last one. `previous` is unset when no live payer was read.
    if (previous.has_value() && !Settle(*previous, slots)) return false;
    // The payer table's tags hold no field this changes.
    return amounts_.Reindex() && ids_.Reindex();
  }

  bool Close() { return CloseInOrder({&old_claims_, &old_payers_, &new_payers_, &amounts_, &ids_}); }

 private:
  // Only the claim field is required. The others stay null when the old table lacks them, and Text
  // reads a null field as empty.
  struct OldPayerFields {
    xbase::Field* claim = nullptr;
    xbase::Field* sequence = nullptr;
    xbase::Field* msp_type = nullptr;
    xbase::Field* line_of_business = nullptr;
    std::array<xbase::Field*, kAuthorisations> authorisations{};
    std::array<xbase::Field*, kAuthorisations> authorisation_types{};
    std::array<xbase::Field*, kAmountRules.size()> amounts{};
  };

  bool LookUpFields() {
    referring_last_name_ = old_claims_.Optional("C_REFLNAME");
    old_.claim = old_payers_.Required("CP_CLAIM");
    old_.sequence = old_payers_.Optional("CP_PAYSEQ");
    old_.msp_type = old_payers_.Optional("CP_MSPTYP");
    old_.line_of_business = old_payers_.Optional("CP_PAYLOB");
    for (std::size_t i = 0; i < kAuthorisations; ++i) {
      old_.authorisations[i] = old_payers_.Optional(kAuthorisationFields[i]);
      old_.authorisation_types[i] = old_payers_.Optional(kAuthorisationTypeFields[i]);
    }
    for (std::size_t i = 0; i < kAmountRules.size(); ++i) {
      old_.amounts[i] = old_payers_.Optional(kAmountRules[i].field);
    }
    new_sequence_ = new_payers_.Required("CP_PAYSEQ");
    insurance_type_ = new_payers_.Required("CP_INSTYP");
    amount_records_.emplace(amounts_, true);
    ids_fields_.Bind(ids_);
    // Asked after all lookups, since a missing required field only marks its table. The old claim
    // table is not asked because its one field is optional.
    return old_payers_.ok() && new_payers_.ok() && amounts_.ok() && ids_.ok();
  }

  // Assigns every member, so nothing of a payer read earlier into the same slot remains.
  void ReadPayer(PayerItem* item) const {
    item->sequence = Text(old_.sequence);
    item->msp_type = Text(old_.msp_type);
    item->line_of_business = Text(old_.line_of_business);
    for (std::size_t i = 0; i < kAuthorisations; ++i) {
      item->authorisations[i] = Text(old_.authorisations[i]);
      item->authorisation_types[i] = Text(old_.authorisation_types[i]);
    }
    for (std::size_t i = 0; i < kAmountRules.size(); ++i) item->amounts[i] = AmountOf(old_.amounts[i]);
  }

  // One claim's payers, once all its old records are read. Each claim is
  // written as soon as it is complete, so nothing is held across claims.
  bool Settle(ClaimNumber claim, PayerSlots& slots) {
    // An MSP type is written to the next payer: the first's to the second,
    // the second's to the further one; the further one's own goes nowhere.
    slots[2].msp_type = slots[1].msp_type;
    // The shift runs from the back. With types "12", "13" and "14" the slots end up with none,
    // "12" and "13"; starting at the front would carry "12" into the last slot as well.
    slots[1].msp_type = slots[0].msp_type;
    slots[0].msp_type.clear();
    claim_type_.reset();

    // A claim that already has an authorisation identifier keeps what it has.
    const SeekAnswer existing = ids_.Seek(ClaimKey(claim) + std::string(kAuthorisationType), true);
    if (existing == SeekAnswer::kError) return false;
    // Asked once, before anything is appended, so the records added for one slot do not stop those
    // of the next. Only the authorisations are blanked; insurance types and amounts are still
    // written.
    if (existing == SeekAnswer::kFound) {
      for (PayerItem& slot : slots) {
        slot.authorisations = {};
        slot.authorisation_types = {};
      }
    }

    for (const PayerItem& slot : slots) {
      if (!slot.SetsInsuranceType() && !slot.HasAuthorisation() && !slot.HasAmount()) continue;
      if (!SetInsuranceType(claim, slot)) return false;
      // Restarts for each payer and moves on only with an appended record: if the first and third
      // authorisations are filled, they get 1 and 2.
      long position = 1;
      for (std::size_t i = 0; i < kAuthorisations; ++i) {
        if (!AddAuthorisation(claim, slot, i, &position)) return false;
      }
      for (std::size_t i = 0; i < kAmountRules.size(); ++i) {
        if (!AddAmount(claim, slot.sequence, kAmountRules[i], slot.amounts[i])) return false;
      }
    }
    return true;
  }

  // Changes the first live record of the claim with the payer's sequence and stops there. A claim
  // without such a record is no failure.
  bool SetInsuranceType(ClaimNumber claim, const PayerItem& item) {
    if (!item.SetsInsuranceType()) return true;
    const std::string prefix = ClaimKey(claim);
    for (SeekAnswer at = new_payers_.Seek(prefix, true); at != SeekAnswer::kNone;
         at = new_payers_.SeekNext(prefix, true)) {
      if (at == SeekAnswer::kError) return false;
      if (Text(new_sequence_) != item.sequence) continue;
      // Locked while it changes. The lock goes once the record is written:
      // held locks pile up in the system, each further one dearer.
      xbase::Table* table = new_payers_.table();
      return xbase::d4lockInternal(table, xbase::d4recNoLow(table), 1, 1) == 0 &&
             SetText(insurance_type_, item.msp_type) && new_payers_.Write() &&
             xbase::d4unlock(table) == 0;
    }
    return true;
  }

  bool AddAuthorisation(ClaimNumber claim, const PayerItem& item, std::size_t which, long* position) {
    const std::string& number = item.authorisations[which];
    if (number.empty()) return true;
    std::string type = item.authorisation_types[which];
    if (type.empty()) {
      // Looked up only when an authorisation lacks its type, then kept for the claim's other
      // payers until Settle resets it.
      if (!claim_type_.has_value()) {
        const SeekAnswer found = old_claims_.Seek(ClaimKey(claim), true);
        if (found == SeekAnswer::kError) return false;
        // Set to empty before the answer is judged, so a claim that was not found is not sought
        // again. A table without C_REFLNAME reads as an empty name and gives "G1".
        claim_type_.emplace();
        if (found == SeekAnswer::kFound) *claim_type_ = Text(referring_last_name_).empty() ? "G1" : "9F";
      }
      type = *claim_type_;
    }
    long payer = 0;
    // A sequence that is empty or not all digits fails the whole conversion here, but only for a
    // payer with an authorisation to write.
    if (!SequenceNumber(item.sequence, &payer)) return false;
    IdentifierRecord record;
    record.claim = claim;
    record.type = kAuthorisationType;
    record.seqb = payer;
    record.seqc = *position;
    record.id = number;
    record.qualifier = type;
    if (!ids_fields_.Append(record)) return false;
    ++*position;
    return true;
  }

  bool AddAmount(ClaimNumber claim, std::string_view sequence, const AmountRule& rule, double amount) {
    const std::string_view type = RecordTypeOf(sequence, rule.kind);
    // Payers past the second and zero amounts end here as success, without a record.
    if (type.empty() || amount == 0) return true;
    PayerAmountTable& records = *amount_records_;
    // Compares the record `records` stands on. The code counts as well as the amount: 80 allowed
    // and 80 paid give two records, "B6" and "D", under the same record type.
    const auto duplicate = [&] {
      if (!SameAmount(AmountOf(records.amount()), amount)) return false;
      if (rule.kind == AmountKind::kAmount) return Text(records.amount_code()) == rule.code;
      return Text(records.group()) == rule.code && Text(records.reason()) == rule.reason;
    };
    bool present = false;
    long next = 0;
    if (!records.Find(claim, type, [] { return true; }, duplicate, &present, &next)) return false;
    if (present) return true;
    PayerAmountRecord record;
    record.claim = claim;
    record.type = type;
    // Both amounts of a payer share one record type, as do both adjustments, so the number comes
    // from Find each time and not from the rule's position.
    record.sequence = next;
    if (rule.kind == AmountKind::kAmount) {
      record.amount_code = rule.code;
    } else {
      record.group = rule.code;
      record.reason = rule.reason;
    }
    record.amount = amount;
    return records.Add(record);
  }

  ConvertTable old_claims_;
  ConvertTable old_payers_;
  ConvertTable new_payers_;
  ConvertTable amounts_;
  ConvertTable ids_;
  OldPayerFields old_;
  xbase::Field* referring_last_name_ = nullptr;
  xbase::Field* new_sequence_ = nullptr;
  xbase::Field* insurance_type_ = nullptr;
  // Empty until LookUpFields builds it on the opened amounts_; AddAmount dereferences it
  // unchecked, so it must not run earlier.
  std::optional<PayerAmountTable> amount_records_;
  IdentifierTable ids_fields_;
  // The type an authorisation without one takes, found once per claim.
  std::optional<std::string> claim_type_;
};

}  // namespace

// True only when both the run and the closing of all five tables succeeded.
bool ConvertClaimPayers(context::Call& call, const std::string& old_folder,
                        const std::string& new_folder) {
  return RunConversion<PayerConversion>(call, old_folder, new_folder);
}

}  // namespace tabmend::convert
