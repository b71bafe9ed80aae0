// The identifier record of bcrecid and bsrecid: one identifier of one
// provider role of a claim or of a claim line. Both tables have the same
// fields; a conversion binds them once on the open table and appends
// records through them.
#pragma once

#include <string_view>

#include "convert/claim_key.h"
#include "convert/convert_table.h"

namespace tabmend::convert {

struct IdentifierRecord {
  ClaimNumber claim = 0;       // ID_CLAIM: the claim the identifier belongs to
  std::string_view type;       // ID_TYPE: the role code ("ATTC", "PSSL", ...)
  long seqa = 0;               // ID_SEQA
  long seqb = 0;               // ID_SEQB: 0 at claim level, the line number at line level
  long seqc = 0;               // ID_SEQC: position of the identifier within its role
  std::string_view id;         // ID_ID
  std::string_view qualifier;  // ID_IDTP, possibly empty
};

// The fields of an open identifier table.
class IdentifierTable {
 public:
  // Looks up the seven fields as required ones: a missing field makes
  // `table.ok()` false and this answer false.
  bool Bind(ConvertTable& table);

  // Appends `record` and writes it at once. False when the append, an
  // assignment or the write fails, or a value does not fit its field:
  // nothing is cut short, and a claim is never stored as asterisks.
  bool Append(const IdentifierRecord& record) const;

  ConvertTable& table() const { return *table_; }
  xbase::Field* type() const { return type_; }

 private:
  ConvertTable* table_ = nullptr;
  xbase::Field* claim_ = nullptr;
  xbase::Field* type_ = nullptr;
  xbase::Field* seqa_ = nullptr;
  xbase::Field* seqb_ = nullptr;
  xbase::Field* seqc_ = nullptr;
  xbase::Field* id_ = nullptr;
  xbase::Field* qualifier_ = nullptr;
};

}  // namespace tabmend::convert
