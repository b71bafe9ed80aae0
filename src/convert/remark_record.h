// A record of the remark tables (bsrecrn): a claim's paperwork or one line of
// a service line's narrative, keyed by claim, record type, line and sequence.
//
//   RE_CLAIM  claim number                 RE_SEGID  segment: "PWK", "K3", "NTE"
//   RE_TYPE   record type ("PWC", "NKL")   RE_PWRTC  paperwork report type code
//   RE_SEQA   0                            RE_PWATC  paperwork transmission code
//   RE_SEQB   0, or the line number        RE_NTTYP  narrative type
//   RE_SEQC   sequence, from 1             RE_NRTVA  control number, or a narrative line
#pragma once

#include <string_view>

#include "convert/claim_key.h"
#include "convert/convert_table.h"

namespace tabmend::convert {

struct RemarkRecordFields {
  xbase::Field* claim = nullptr;
  xbase::Field* type = nullptr;
  xbase::Field* seqa = nullptr;
  xbase::Field* seqb = nullptr;
  xbase::Field* seqc = nullptr;
  xbase::Field* segment = nullptr;
  xbase::Field* report_type = nullptr;
  xbase::Field* transmission = nullptr;
  xbase::Field* narrative_type = nullptr;
  xbase::Field* text = nullptr;

  // Every field is one the conversions write: a table without one of them
  // fails (table.ok()).
  static RemarkRecordFields Lookup(ConvertTable& table);
};

// Appends a blank remark record and fills its key and segment; the caller
// fills the rest and writes it. False when the append or an assignment fails.
bool AppendRemarkRecord(ConvertTable& table, const RemarkRecordFields& fields, ClaimNumber claim,
                        std::string_view type, long line, long sequence,
                        std::string_view segment);

}  // namespace tabmend::convert
