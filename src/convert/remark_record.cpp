/*
 * Looks up the remark table's fields once and uses them to start records for paperwork and
 * narrative lines alike. The two kinds differ here only in the type, line, sequence and segment
 * the caller passes.
 */
#include "convert/remark_record.h"

namespace tabmend::convert {

RemarkRecordFields RemarkRecordFields::Lookup(ConvertTable& table) {
  RemarkRecordFields f;
  f.claim = table.Required("RE_CLAIM");
  f.type = table.Required("RE_TYPE");
  f.seqa = table.Required("RE_SEQA");
  f.seqb = table.Required("RE_SEQB");
  f.seqc = table.Required("RE_SEQC");
  f.segment = table.Required("RE_SEGID");
  f.report_type = table.Required("RE_PWRTC");
  f.transmission = table.Required("RE_PWATC");
  f.narrative_type = table.Required("RE_NTTYP");
  f.text = table.Required("RE_NRTVA");
  return f;
}

bool AppendRemarkRecord(ConvertTable& table, const RemarkRecordFields& fields, ClaimNumber claim,
                        std::string_view type, long line, long sequence,
                        std::string_view segment) {
  return table.Append() && AssignClaimNumber(fields.claim, claim) && SetText(fields.type, type) &&
         SetNumber(fields.seqa, 0) && SetNumber(fields.seqb, line) &&
         SetNumber(fields.seqc, sequence) && SetText(fields.segment, segment);
}

}  // namespace tabmend::convert
