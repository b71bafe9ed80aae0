// Made-up but plausible field values for sample installations: claim
// numbers of up to ten digits shared by a claim and its related records,
// provider identifiers of the shapes the conversions look for (UPIN,
// Medicare provider numbers, tax identifiers, NPIs), qualifiers and codes,
// names, dates, amounts (some of them 0) and memo texts with line breaks.
// Values depend only on the field and the record's place, so the same
// installation is written every time.
#pragma once

#include <string>

#include "xbase/table/table.h"

namespace tabmend::tools {

// Where a record stands among the sample records of its table.
struct SamplePlace {
  long record = 1;  // 1, 2, ...
  // Records of related tables come two to a claim: the claim's index and the
  // record's place (1 or 2) within it. A claim table has one per claim.
  long claim = 1;
  int line = 1;
};

// The place of record `record` in a table with `per_claim` records a claim.
SamplePlace PlaceOf(long record, int per_claim);

// The claim number of the claim with that index: most have ten digits,
// every third is short (so that keys show their blank padding).
long SampleClaimNumber(long claim);

// The values of one field, its kind of value chosen once from its name and
// type.
class SampleColumn {
 public:
  explicit SampleColumn(const xbase::FieldSpec& field);
  // The value for the record, in the text form f4assign (or f4memoAssign)
  // takes, fitting the field's width.
  std::string Value(const SamplePlace& place) const;

 private:
  using Generator = std::string (*)(const xbase::FieldSpec&, const SamplePlace&);
  xbase::FieldSpec field_;
  Generator make_ = nullptr;
  long salt_ = 0;
};

}  // namespace tabmend::tools
