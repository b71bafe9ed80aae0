/*
 * Binds the identifier table's fields once, then appends records through the kept handles. Bind
 * must come first: until it has run, Append answers false without touching any table.
 */
#include "convert/identifier_record.h"

#include "xbase/table_calls.h"

namespace tabmend::convert {

namespace {

bool Fits(xbase::Field* field, std::string_view text) {
  return static_cast<int>(text.size()) <= xbase::f4len(field);
}

}  // namespace

bool IdentifierTable::Bind(ConvertTable& table) {
  table_ = &table;
  claim_ = table.Required("ID_CLAIM");
  type_ = table.Required("ID_TYPE");
  seqa_ = table.Required("ID_SEQA");
  seqb_ = table.Required("ID_SEQB");
  seqc_ = table.Required("ID_SEQC");
  id_ = table.Required("ID_ID");
  qualifier_ = table.Required("ID_IDTP");
  return table.ok();
}

bool IdentifierTable::Append(const IdentifierRecord& record) const {
  // The widths are tested before the append, so a text that is too long fails without leaving a
  // half-filled record behind. A text exactly as long as its field still fits.
  if (table_ == nullptr || !Fits(type_, record.type) || !Fits(id_, record.id) ||
      !Fits(qualifier_, record.qualifier)) {
    return false;
  }
  return table_->Append() && AssignClaimNumber(claim_, record.claim) &&
         SetText(type_, record.type) && SetNumber(seqa_, record.seqa) &&
         SetNumber(seqb_, record.seqb) && SetNumber(seqc_, record.seqc) &&
         SetText(id_, record.id) && SetText(qualifier_, record.qualifier) && table_->Write();
}

}  // namespace tabmend::convert
