/*
 * Walks the old claim table once in claim order and turns fields of each live claim into records
 * of three related tables. Run opens the four tables, looks up their fields, defers index upkeep,
 * handles each claim in three independent steps and reindexes at the end. Each step returns true
 * when the claim has nothing to carry, so false means a failure and stops the whole run. Close
 * must follow Run whatever its result, and the entry function sees to that.
 */
#include "convert/claim_details.h"

#include <optional>

#include "context/directories.h"
#include "convert/claim_key.h"
#include "convert/convert_table.h"
#include "convert/identifier_record.h"
#include "convert/name_record.h"
#include "convert/paperwork_codes.h"
#include "convert/remark_record.h"
#include "xbase/index_calls.h"
#include "xbase/table_calls.h"

namespace tabmend::convert {

namespace {

// Only the claim number is required. The other fields may be missing from an older structure and
// are then null, so the constructor needs a table that is already open.
struct OldClaim {
  xbase::Field* claim = nullptr;
  xbase::Field* ref_last = nullptr;
  xbase::Field* ref_first = nullptr;
  xbase::Field* ref_middle = nullptr;
  xbase::Field* ref_suffix = nullptr;
  xbase::Field* doc_indicator = nullptr;
  xbase::Field* doc_type = nullptr;
  xbase::Field* doc_control = nullptr;
  xbase::Field* facility_name = nullptr;
  xbase::Field* provider = nullptr;
  xbase::Field* payer_sequence = nullptr;

  explicit OldClaim(ConvertTable& t)
      : claim(t.Required("CLAIM")),
        ref_last(t.Optional("C_REFLNAME")),
        ref_first(t.Optional("C_REFFNAME")),
        ref_middle(t.Optional("C_REFMI")),
        ref_suffix(t.Optional("C_REFSUFX")),
        doc_indicator(t.Optional("C_DOCIND")),
        doc_type(t.Optional("C_DOCTYPE")),
        doc_control(t.Optional("C_DOCACN")),
        facility_name(t.Optional("C_FACNAME")),
        provider(t.Optional("C_CPPROV")),
        payer_sequence(t.Optional("C_PAYER_S")) {}
};

// The payer a claim's provider identifier was sent to: 1 to 3, 0 for none.
long PayerIndex(std::string_view sequence) {
  // Only the exact two-character texts match: "02" gives 2, while "2" or "04" gives 0, and the
  // caller then writes no payer identifier.
  if (sequence == "01") return 1;
  if (sequence == "02") return 2;
  if (sequence == "03") return 3;
  return 0;
}

bool Fits(xbase::Field* field, std::string_view text) {
  return static_cast<int>(text.size()) <= xbase::f4len(field);
}

// A name part copied as the older field held it, field to field; an old
// table without the field leaves the new one blank. A name that the new
// field would cut short fails rather than lose its end.
bool CopyPart(xbase::Field* to, xbase::Field* from) {
  if (from == nullptr) return true;
  // The padding is not counted, so "SMITH" in a field 35 wide still fits a new field 20 wide.
  std::string_view held = xbase::f4str(from);
  while (!held.empty() && held.back() == ' ') held.remove_suffix(1);
  return Fits(to, held) && xbase::f4assignField(to, from) == 0;
}

class ClaimDetails {
 public:
  explicit ClaimDetails(context::Call& call)
      : claims_(call), names_(call), remarks_(call), ids_(call) {}

  bool Run(const std::string& old_folder, const std::string& new_folder) {
    if (!claims_.Open(old_folder, "bsclaim", "C_CLAIM") ||
        !names_.Open(new_folder, "bsrecnm", "BY_TYPE") ||
        !remarks_.Open(new_folder, "bsrecrn", "BY_CLMTYP") ||
        !ids_.Open(new_folder, "bsrecid", "BY_TYPE")) {
      return false;
    }
    // Built here and not with the class, because its constructor looks the fields up in the open
    // claim table.
    old_.emplace(claims_);
    name_fields_ = NameRecordFields::Lookup(names_);
    remark_fields_ = RemarkRecordFields::Lookup(remarks_);
    const bool bound = identifiers_.Bind(ids_);
    id_qualifier_ = ids_.Required("ID_IDTP");
    id_sequence_ = ids_.Required("ID_SEQC");
    // One check covers all the lookups above, so a missing required field ends the run before any
    // record is added.
    if (!bound || !claims_.ok() || !names_.ok() || !remarks_.ok() || !ids_.ok()) return false;
    // The claims come in claim order and the new tables are rebuilt at the end.
    for (ConvertTable* t : {&names_, &remarks_, &ids_}) {
      if (!t->DeferIndexUpkeep(kClaimKeyWidth)) return false;
    }

    bool error = false;
    for (bool on = claims_.Top(&error); on; on = claims_.Skip(&error)) {
      // A claim marked deleted carries nothing into the new tables.
      if (xbase::d4deleted(claims_.table()) != 0) continue;
      ClaimNumber claim = 0;
      if (!ReadClaimNumber(old_->claim, &claim)) return false;
      if (!ReferringName(claim) || !Paperwork(claim) || !ProviderIdentifier(claim)) return false;
    }
    // The loop ends in the same way at the last claim and on an engine failure; only this flag
    // tells them apart.
    if (error) return false;
    return names_.Reindex() && remarks_.Reindex() && ids_.Reindex();
  }

  // Old claim table first, then the related tables in the order they opened.
  bool Close() {
    // Each Close stands before the && so that it runs even when an earlier one failed; the other
    // way round, one failure would leave the later tables open.
    bool closed = claims_.Close();
    closed = names_.Close() && closed;
    closed = remarks_.Close() && closed;
    closed = ids_.Close() && closed;
    return closed;
  }

 private:
  bool ReferringName(ClaimNumber claim) {
    // The last name decides: without it no record is written, even if other name parts are filled.
    if (Text(old_->ref_last).empty()) return true;
    const std::string key = ClaimKey(claim) + "REFC";
    // The false lets records marked deleted match too, so such a record also keeps the name from
    // being added.
    switch (names_.Seek(key, false)) {
      case SeekAnswer::kFound: return true;
      case SeekAnswer::kError: return false;
      case SeekAnswer::kNone: break;
    }
    const NameRecordFields& f = name_fields_;
    if (!AppendNameRecord(names_, f, claim, "REFC", 0, "DN") || !CopyPart(f.last, old_->ref_last)) {
      return false;
    }
    // A last name alone gives entity "2", and any middle name or suffix is not carried. With a
    // first name the entity is "1" and all the parts are copied.
    if (Text(old_->ref_first).empty()) {
      if (!SetText(f.entity, "2")) return false;
    } else if (!SetText(f.entity, "1") || !CopyPart(f.first, old_->ref_first) ||
               !CopyPart(f.middle, old_->ref_middle) || !CopyPart(f.suffix, old_->ref_suffix)) {
      return false;
    }
    return names_.Write();
  }

  bool Paperwork(ClaimNumber claim) {
    // An empty or unlisted report type has no code, and no record is written.
    const std::string_view report = ReportTypeCode(Text(old_->doc_type));
    if (report.empty()) return true;
    const std::string control = Text(old_->doc_control);
    // Only the report type decides whether a record is written; this code is stored and compared
    // as it comes.
    const std::string_view transmission = TransmissionCode(Text(old_->doc_indicator));

    const RemarkRecordFields& f = remark_fields_;
    bool there = false;
    long next = 0;
    // Paperwork is the same only when transmission, report type and control number all agree. A
    // record that differs in one of them counts towards the next sequence, so a claim can hold
    // several "PWC" records.
    const auto judge = [&] {
      const bool same = Text(f.transmission) == transmission && Text(f.report_type) == report &&
                        Text(f.text) == control;
      return same ? ConvertTable::Seen::kAlreadyThere : ConvertTable::Seen::kCounts;
    };
    if (!remarks_.NextSequenceUnless(ClaimKey(claim) + "PWC", f.seqc, judge, &there, &next)) {
      return false;
    }
    if (there) return true;
    // The width is tested before the append, so a control number that is too long fails without
    // starting a record.
    return Fits(f.text, control) &&
           AppendRemarkRecord(remarks_, f, claim, "PWC", 0, next, "PWK") &&
           SetText(f.report_type, report) && SetText(f.transmission, transmission) &&
           SetText(f.text, control) && remarks_.Write();
  }

  bool ProviderIdentifier(ClaimNumber claim) {
    const std::string provider = Text(old_->provider);
    if (provider.empty()) return true;
    // A facility name sends the identifier to the facility, and the payer sequence is then not
    // looked at. One "LU" record is enough for the claim, whatever provider it holds; other
    // qualifiers only count towards the next sequence.
    if (!Text(old_->facility_name).empty()) {
      bool there = false;
      long next = 0;
      const auto judge = [&] {
        return Text(id_qualifier_) == "LU" ? ConvertTable::Seen::kAlreadyThere
                                           : ConvertTable::Seen::kCounts;
      };
      if (!ids_.NextSequenceUnless(ClaimKey(claim) + "FACC", id_sequence_, judge, &there, &next)) {
        return false;
      }
      return there || identifiers_.Append({claim, "FACC", 0, 0, next, provider, "LU"});
    }
    // Without a facility the payer sequence is needed: "03" files the identifier under payer 3,
    // and an unlisted sequence drops it without failing the claim.
    const long payer = PayerIndex(Text(old_->payer_sequence));
    if (payer == 0) return true;
    long next = 0;
    if (!ids_.NextSequence(ClaimKey(claim) + "MSCP", id_sequence_, &next)) return false;
    // The payer goes in the fourth place, where the facility record has 0.
    return identifiers_.Append({claim, "MSCP", 0, payer, next, provider, "1J"});
  }

  ConvertTable claims_, names_, remarks_, ids_;
  std::optional<OldClaim> old_;
  NameRecordFields name_fields_;
  RemarkRecordFields remark_fields_;
  IdentifierTable identifiers_;
  xbase::Field* id_qualifier_ = nullptr;
  xbase::Field* id_sequence_ = nullptr;
};

}  // namespace

bool ConvertClaimDetails(context::Call& call, const std::string& old_folder,
                         const std::string& new_folder) {
  ClaimDetails details(call);
  const bool converted = details.Run(context::AddTrailingBackslash(old_folder),
                                     context::AddTrailingBackslash(new_folder));
  // Closing is a statement of its own so that it also happens after a failed run. The error code
  // is reset only afterwards, so that an error from either does not stay on the engine the call
  // shares.
  const bool closed = details.Close();
  xbase::code4errorCode(call.state.EngineHandle, 0);
  return converted && closed;
}

}  // namespace tabmend::convert
