// A record of the name tables (bsrecnm): one name of a claim or of one of
// its service lines, keyed by claim, record type and line.
//
//   NM_CLAIM  claim number          NM_QUAL   entity qualifier ("DN", "QB", ...)
//   NM_TYPE   record type ("REFC")  NM_ENTCD  "1" a person (a first name given), "2" not
//   NM_SEQA   0                     NM_LNAME  last name, or the whole name
//   NM_SEQB   0, or the line number NM_FNAME, NM_MI, NM_SUFX  a person's other parts
//   NM_SEQC   0
#pragma once

#include <string_view>

#include "convert/claim_key.h"
#include "convert/convert_table.h"

namespace tabmend::convert {

struct NameRecordFields {
  xbase::Field* claim = nullptr;
  xbase::Field* type = nullptr;
  xbase::Field* seqa = nullptr;
  xbase::Field* seqb = nullptr;
  xbase::Field* seqc = nullptr;
  xbase::Field* qualifier = nullptr;
  xbase::Field* entity = nullptr;
  xbase::Field* last = nullptr;
  xbase::Field* first = nullptr;
  xbase::Field* middle = nullptr;
  xbase::Field* suffix = nullptr;

  // Every field is one the conversions write: a table without one of them
  // fails (table.ok()).
  static NameRecordFields Lookup(ConvertTable& table);
};

// Appends a blank name record and fills its key and qualifier (the three
// sequences as said above, `line` in NM_SEQB); the caller fills the name
// parts and writes it. False when the append or an assignment fails.
bool AppendNameRecord(ConvertTable& table, const NameRecordFields& fields, ClaimNumber claim,
                      std::string_view type, long line, std::string_view qualifier);

}  // namespace tabmend::convert
