/*
 * Walks the old service lines and adds their names, narrative, references and amounts as records
 * of four related tables. Run opens the tables, looks up the fields, defers index upkeep, passes
 * each live line to ConvertLine and reindexes at the end. ConvertLine calls one Add method per
 * kind of detail, and the first failure ends the walk. Each Add method leaves at once when the old
 * fields hold nothing, then looks for records the line already has, and only then appends.
 */
#include "convert/line_details.h"

#include <array>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "context/trim.h"
#include "convert/claim_key.h"
#include "convert/conversion_run.h"
#include "convert/convert_table.h"
#include "convert/identifier_record.h"
#include "convert/memo_text.h"
#include "convert/name_record.h"
#include "convert/narrative_lines.h"
#include "convert/payer_amount_record.h"
#include "convert/remark_record.h"
#include "xbase/index_calls.h"
#include "xbase/table_calls.h"

namespace tabmend::convert {

namespace {

// The providers whose names the old line kept in four fields each.
struct LineProvider {
  std::string_view type;
  std::string_view qualifier;
  std::array<std::string_view, 4> fields;  // last, first, middle, suffix
};
// ConvertLine reads each row's fields by position, so a changed order would put names into the
// wrong parts.
constexpr std::array<LineProvider, 3> kLineProviders = {{
    {"ORDL", "DK", {"LA_ORDRLN", "LA_ORDRFN", "LA_ORDRMI", "LA_ORDRSX"}},
    {"REFL", "DN", {"LA_REFRLN", "LA_REFRFN", "LA_REFRMI", "LA_REFRSX"}},
    {"SUPL", "DQ", {"LA_SUPRLN", "LA_SUPRFN", "LA_SUPRMI", "LA_SUPRSX"}},
}};
constexpr std::string_view kPurchasedService = "PSSL";
constexpr std::string_view kPurchasedServiceQualifier = "QB";

constexpr std::string_view kNarrative = "NKL";
// Stands in for an empty narrative type. Such a narrative is written with "NTE", since only the
// type "K3" selects "K3".
constexpr std::string_view kDefaultNarrativeType = "ADD";
constexpr std::string_view kReference = "MSCL";

// Each row is a number and its qualifier. The row order is also the order in which AddReferences
// numbers the records.
constexpr std::array<std::array<std::string_view, 2>, 2> kReferenceFields = {{
    {"LA_REFNO1", "LA_REFTP1"},
    {"LA_REFNO2", "LA_REFTP2"},
}};

// The line's amounts and the adjustment reasons they carry.
struct LineAdjustment {
  std::string_view field;
  std::string_view reason;
};
constexpr std::array<LineAdjustment, 2> kLineAdjustments = {{
    {"LA_DEDUCT", "1"},
    {"LA_COINS", "2"},
}};
constexpr std::string_view kLineAdjustmentType = "CL";
constexpr std::string_view kPatientResponsibility = "PR";

struct Name {
  std::string_view last, first, middle, suffix;
};

// Holds the tables of one run and the field handles taken from them. The handles are usable only
// after LookUpFields, which needs the tables open; amount_records_ is likewise empty until then,
// and AddAdjustment relies on it being filled.
class LineConversion {
 public:
  explicit LineConversion(context::Call& call)
      : call_(call), old_lines_(call), names_(call), remarks_(call), ids_(call), amounts_(call) {}

  bool Run(const std::string& old_folder, const std::string& new_folder) {
    bool any = false;
    // The chain stops at the first table that does not open. LookUpFields stands last because it
    // reads fields of all five tables.
    if (!OpenAtTop(old_lines_, old_folder, "bslinesa", "L_CLAIM", &any) ||
        !OpenAtTop(names_, new_folder, "bsrecnm", "BY_TYPE") ||
        !OpenAtTop(remarks_, new_folder, "bsrecrn", "BY_CLMTYP") ||
        !OpenAtTop(ids_, new_folder, "bsrecid", "BY_TYPE") ||
        !OpenAtTop(amounts_, new_folder, "bscob", "BY_CLMTYP") || !LookUpFields()) {
      return false;
    }
    // The lines come in claim order and the new tables are rebuilt at the end.
    for (ConvertTable* t : {&names_, &remarks_, &ids_, &amounts_}) {
      if (!t->DeferIndexUpkeep(kClaimKeyWidth)) return false;
    }
    bool error = false;

    // When `any` is false the loop is skipped, yet the new tables are still reindexed and the run
    // succeeds.
    for (bool on = any; on; on = old_lines_.Skip(&error)) {
      // Deleted lines are passed over before their claim is read, so an unreadable claim number in
      // one of them cannot stop the run.
      if (xbase::d4deleted(old_lines_.table()) != 0) continue;
      ClaimNumber claim = 0;
      if (!ReadClaimNumber(old_.claim, &claim)) return false;
      if (!ConvertLine(claim, Number(old_.line))) return false;
    }
    // A failed skip ends the loop just as the end of the table does; only this flag tells them
    // apart, and it is tested before the reindexing.
    if (error) return false;
    for (ConvertTable* t : {&names_, &remarks_, &ids_, &amounts_}) {
      if (!t->Reindex()) return false;
    }
    return true;
  }

  bool Close() { return CloseInOrder({&old_lines_, &names_, &remarks_, &ids_, &amounts_}); }

 private:
  // Only the claim and the line number are required. The other handles may be null for a field the
  // old table lacks. The arrays run parallel to the constant tables above, index by index.
  struct OldLineFields {
    xbase::Field* claim = nullptr;
    xbase::Field* line = nullptr;
    xbase::Field* purchased_service = nullptr;
    std::array<std::array<xbase::Field*, 4>, kLineProviders.size()> providers{};
    xbase::Field* narrative_type = nullptr;
    xbase::Field* narrative = nullptr;
    std::array<std::array<xbase::Field*, 2>, kReferenceFields.size()> references{};
    std::array<xbase::Field*, kLineAdjustments.size()> amounts{};
  };
  bool LookUpFields() {
    old_.claim = old_lines_.Required("CLAIM");
    old_.line = old_lines_.Required("LINE");
    old_.purchased_service = old_lines_.Optional("LA_PURSVNM");
    for (std::size_t p = 0; p < kLineProviders.size(); ++p) {
      for (std::size_t i = 0; i < 4; ++i) old_.providers[p][i] = old_lines_.Optional(kLineProviders[p].fields[i]);
    }
    old_.narrative_type = old_lines_.Optional("LA_NRTVTP");
    old_.narrative = old_lines_.Optional("LA_NRTV");
    for (std::size_t r = 0; r < kReferenceFields.size(); ++r) {
      for (std::size_t i = 0; i < 2; ++i) old_.references[r][i] = old_lines_.Optional(kReferenceFields[r][i]);
    }
    for (std::size_t a = 0; a < kLineAdjustments.size(); ++a) {
      old_.amounts[a] = old_lines_.Optional(kLineAdjustments[a].field);
    }

    name_ = NameRecordFields::Lookup(names_);
    remark_ = RemarkRecordFields::Lookup(remarks_);
    // The answer can be ignored here because a missing field also makes ids_.ok() false, which is
    // tested at the end.
    id_fields_.Bind(ids_);
    // Looked up separately because IdentifierTable does not hand out this field, and AddReferences
    // needs it to compare line numbers.
    id_line_ = ids_.Required("ID_SEQB");
    amount_records_.emplace(amounts_, false);
    return old_lines_.ok() && names_.ok() && remarks_.ok() && ids_.ok() && amounts_.ok();
  }

  bool ConvertLine(ClaimNumber claim, long line) {
    const SplitName purchased = SplitPurchasedServiceName(Text(old_.purchased_service));
    if (!AddName(claim, line, kPurchasedService, kPurchasedServiceQualifier,
                 {purchased.last, purchased.first, purchased.middle, {}})) {
      return false;
    }
    for (std::size_t p = 0; p < kLineProviders.size(); ++p) {
      const auto& f = old_.providers[p];
      // Name holds views only, so these strings have to live until AddName returns.
      const std::string last = Text(f[0]), first = Text(f[1]), middle = Text(f[2]), suffix = Text(f[3]);
      if (!AddName(claim, line, kLineProviders[p].type, kLineProviders[p].qualifier,
                   {last, first, middle, suffix})) {
        return false;
      }
    }
    if (!AddNarrative(claim, line)) return false;
    if (!AddReferences(claim, line)) return false;
    for (std::size_t a = 0; a < kLineAdjustments.size(); ++a) {
      if (!AddAdjustment(claim, line, kLineAdjustments[a].reason, AmountOf(old_.amounts[a]))) return false;
    }
    return true;
  }

  // Whether `table` holds a live record of the claim and type for the line:
  // *found; false when the engine failed.
  static bool LineHas(ConvertTable& table, ClaimNumber claim, std::string_view type,
                      xbase::Field* line_field, long line, bool* found) {
    const std::string prefix = ClaimKey(claim) + std::string(type);
    *found = false;
    for (SeekAnswer at = table.Seek(prefix, true); at != SeekAnswer::kNone; at = table.SeekNext(prefix, true)) {
      if (at == SeekAnswer::kError) return false;
      if (Number(line_field) == line) {
        *found = true;
        return true;
      }
    }
    return true;
  }

  bool AddName(ClaimNumber claim, long line, std::string_view type, std::string_view qualifier,
               const Name& name) {
    // Without a last name nothing is written, even when the other parts are filled.
    if (name.last.empty()) return true;
    bool present = false;
    if (!LineHas(names_, claim, type, name_.seqb, line, &present)) return false;
    if (present) return true;
    // A first name decides that this is a person, entity "1". "LAST, FIRST M" is stored in its
    // parts as "1"; a text without a comma becomes "2" with last name only, and a middle name or
    // suffix is not written for it.
    const bool person = !name.first.empty();
    return AppendNameRecord(names_, name_, claim, type, line, qualifier) &&
           SetText(name_.entity, person ? "1" : "2") && SetText(name_.last, name.last) &&
           (!person || (SetText(name_.first, name.first) && SetText(name_.middle, name.middle) &&
                        SetText(name_.suffix, name.suffix))) &&
           names_.Write();
  }

  bool AddNarrative(ClaimNumber claim, long line) {
    std::string memo;
    if (!ReadMemoText(call_, old_.narrative, &memo)) return false;
    const std::string_view narrative = context::Trim(memo);
    // A memo of nothing but blanks is trimmed to empty and adds no record.
    if (narrative.empty()) return true;
    std::string type = Text(old_.narrative_type);
    if (type.empty()) type = kDefaultNarrativeType;

    // Asked once, before the first piece is written. Inside the loop the first piece would count
    // as already present and the rest would be lost.
    bool present = false;
    if (!LineHas(remarks_, claim, kNarrative, remark_.seqb, line, &present)) return false;
    if (present) return true;
    long position = 0;
    // The pieces share one type and are numbered from 1, so a narrative split in three gives
    // positions 1, 2 and 3.
    for (const std::string& text : SplitNarrativeLines(narrative)) {
      ++position;
      if (!AppendRemarkRecord(remarks_, remark_, claim, kNarrative, line, position,
                              type == "K3" ? "K3" : "NTE") ||
          !SetText(remark_.narrative_type, type) || !SetText(remark_.text, text) || !remarks_.Write()) {
        return false;
      }
    }
    return true;
  }

  bool AddReferences(ClaimNumber claim, long line) {
    std::array<std::string, kReferenceFields.size()> numbers, types;
    bool any = false;
    for (std::size_t r = 0; r < kReferenceFields.size(); ++r) {
      numbers[r] = Text(old_.references[r][0]);
      types[r] = Text(old_.references[r][1]);
      // Only a number counts; a qualifier without one is ignored.
      any = any || !numbers[r].empty();
    }
    if (!any) return true;
    // Asked once for both references, since the second would otherwise find the first one just
    // written and be dropped.
    bool present = false;
    if (!LineHas(ids_, claim, kReference, id_line_, line, &present)) return false;
    if (present) return true;
    long position = 0;
    for (std::size_t r = 0; r < kReferenceFields.size(); ++r) {
      if (numbers[r].empty()) continue;
      IdentifierRecord record;
      record.claim = claim;
      record.type = kReference;
      record.seqb = line;
      // Counts written references only: with LA_REFNO1 empty, LA_REFNO2 gets position 1.
      record.seqc = ++position;
      record.id = numbers[r];
      record.qualifier = types[r];
      if (!id_fields_.Append(record)) return false;
    }
    return true;
  }

  bool AddAdjustment(ClaimNumber claim, long line, std::string_view reason, double amount) {
    // Only zero is skipped; a negative amount is written like any other.
    if (amount == 0) return true;
    PayerAmountTable& records = *amount_records_;
    const auto of_line = [&] { return Number(records.line()) == line && Number(records.line_part()) == 1; };
    // The reason is part of the test so that a line can carry both adjustments: after reason "1"
    // is written, reason "2" on the same line is still no duplicate.
    const auto duplicate = [&] {
      return Text(records.group()) == kPatientResponsibility && Text(records.reason()) == reason;
    };
    bool present = false;
    long next = 0;
    if (!records.Find(claim, kLineAdjustmentType, of_line, duplicate, &present, &next)) return false;
    if (present) return true;
    PayerAmountRecord record;
    record.claim = claim;
    record.type = kLineAdjustmentType;
    record.line = line;
    record.line_part = 1;
    // The sequence is the one Find worked out, so Find has to run before the record is filled.
    record.sequence = next;
    record.group = kPatientResponsibility;
    record.reason = reason;
    record.amount = amount;
    return records.Add(record);
  }

  context::Call& call_;
  ConvertTable old_lines_;
  ConvertTable names_;
  ConvertTable remarks_;
  ConvertTable ids_;
  ConvertTable amounts_;
  OldLineFields old_;
  NameRecordFields name_;
  RemarkRecordFields remark_;
  IdentifierTable id_fields_;
  xbase::Field* id_line_ = nullptr;
  std::optional<PayerAmountTable> amount_records_;
};

}  // namespace

// Only the first comma separates, and after it only the first space: "LAST, FIRST MID JR" gives
// the middle part "MID JR". Text that starts with a comma gives an empty last name, for which
// AddName writes nothing.
SplitName SplitPurchasedServiceName(std::string_view text) {
  text = context::Trim(text);
  SplitName name;
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) {
    name.last = std::string(text);
    return name;
  }
  name.last = std::string(context::Trim(text.substr(0, comma)));
  const std::string_view rest = context::Trim(text.substr(comma + 1));
  const std::size_t space = rest.find(' ');
  if (space == std::string_view::npos) {
    name.first = std::string(rest);
    return name;
  }
  name.first = std::string(context::Trim(rest.substr(0, space)));
  // Trimmed again because several spaces may stand between the first and middle parts.
  name.middle = std::string(context::Trim(rest.substr(space + 1)));
  return name;
}

bool ConvertLineDetails(context::Call& call, const std::string& old_folder,
                        const std::string& new_folder) {
  return RunConversion<LineConversion>(call, old_folder, new_folder);
}

}  // namespace tabmend::convert
