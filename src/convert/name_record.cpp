/*
 * Resolves the name table's fields once into a set of pointers, then starts each new record
 * through that set. A missing field shows only in table.ok(), so that has to be tested between
 * Lookup and the first append.
 */
#include "convert/name_record.h"

namespace tabmend::convert {

NameRecordFields NameRecordFields::Lookup(ConvertTable& table) {
  NameRecordFields f;
  f.claim = table.Required("NM_CLAIM");
  f.type = table.Required("NM_TYPE");
  f.seqa = table.Required("NM_SEQA");
  f.seqb = table.Required("NM_SEQB");
  f.seqc = table.Required("NM_SEQC");
  f.qualifier = table.Required("NM_QUAL");
  f.entity = table.Required("NM_ENTCD");
  f.last = table.Required("NM_LNAME");
  f.first = table.Required("NM_FNAME");
  f.middle = table.Required("NM_MI");
  f.suffix = table.Required("NM_SUFX");
  return f;
}

bool AppendNameRecord(ConvertTable& table, const NameRecordFields& fields, ClaimNumber claim,
                      std::string_view type, long line, std::string_view qualifier) {
  return table.Append() && AssignClaimNumber(fields.claim, claim) && SetText(fields.type, type) &&
         SetNumber(fields.seqa, 0) && SetNumber(fields.seqb, line) && SetNumber(fields.seqc, 0) &&
         SetText(fields.qualifier, qualifier);
}

}  // namespace tabmend::convert
