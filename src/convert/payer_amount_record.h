// The payer amount and adjustment table (bscob): one record per amount of
// a claim's payer or service line. The claim payer conversion writes the
// payers' amounts ("MP", "MS") and adjustments ("CP", "CS"), the service
// line conversion the lines' adjustments ("CL"). Its tag "BY_CLMTYP" keys
// begin with the claim key and the record type.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "convert/claim_key.h"
#include "convert/convert_table.h"

namespace tabmend::convert {

struct PayerAmountRecord {
  ClaimNumber claim = 0;
  std::string_view type;
  long line = 0;        // CO_LNSEQA: the line number, 0 for a claim's payer
  long line_part = 0;   // CO_LNSEQB: 1 for a line, 0 for a claim's payer
  long sequence = 0;    // CO_LNSEQC
  std::string_view amount_code;  // CO_AMTCD, amounts only
  std::string_view group;        // CO_GRPCD, adjustments only
  std::string_view reason;       // CO_RSNCD, adjustments only
  double amount = 0;
};

// An amount field as a number with decimals; 0 for a null field.
double AmountOf(xbase::Field* field);
// Two amounts are the same when they give the same text at two decimals.
bool SameAmount(double a, double b);

class PayerAmountTable {
 public:
  // The fields of the open table; a missing one makes `table.ok()` false.
  // The amount qualifier is looked up only when `with_amount_code`.
  PayerAmountTable(ConvertTable& table, bool with_amount_code);

  // The records of one claim and type, each in turn current: `counts` picks
  // those whose sequence counts and that may be duplicates, `duplicate`
  // the live record that means the new one is there already. Sets
  // *duplicate_found, or else *next to the largest sequence among the
  // counted records plus 1. False when the engine failed.
  bool Find(ClaimNumber claim, std::string_view type, const std::function<bool()>& counts,
            const std::function<bool()>& duplicate, bool* duplicate_found, long* next);

  // Appends and writes the record; false on any failure.
  bool Add(const PayerAmountRecord& record);

  xbase::Field* line() const { return line_; }
  xbase::Field* line_part() const { return line_part_; }
  xbase::Field* amount_code() const { return amount_code_; }
  xbase::Field* group() const { return group_; }
  xbase::Field* reason() const { return reason_; }
  xbase::Field* amount() const { return amount_; }

 private:
  ConvertTable& table_;
  xbase::Field* claim_;
  xbase::Field* type_;
  xbase::Field* line_;
  xbase::Field* line_part_;
  xbase::Field* sequence_;
  xbase::Field* amount_code_ = nullptr;
  xbase::Field* group_;
  xbase::Field* reason_;
  xbase::Field* amount_;
};

}  // namespace tabmend::convert
