#include "convert/payer_amount_record.h"

#include <cmath>
#include <cstdio>

#include "xbase/table_calls.h"

namespace tabmend::convert {

namespace {

std::string TwoDecimals(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%-.2f", value);
  return text;
}

}  // namespace

double AmountOf(xbase::Field* field) { return field == nullptr ? 0.0 : xbase::f4double2(field); }

bool SameAmount(double a, double b) {
  // Equal numbers of one sign are the same bits (0 and -0 print apart).
  if (a == b && std::signbit(a) == std::signbit(b)) return true;
  // Two amounts that round to the same cents lie within a cent of each other.
  if (std::fabs(a - b) > 0.02) return false;
  return TwoDecimals(a) == TwoDecimals(b);
}

PayerAmountTable::PayerAmountTable(ConvertTable& table, bool with_amount_code)
    : table_(table),
      claim_(table.Required("CO_CLAIM")),
      type_(table.Required("CO_TYPE")),
      line_(table.Required("CO_LNSEQA")),
      line_part_(table.Required("CO_LNSEQB")),
      sequence_(table.Required("CO_LNSEQC")),
      group_(table.Required("CO_GRPCD")),
      reason_(table.Required("CO_RSNCD")),
      amount_(table.Required("CO_AMOUNT")) {
  if (with_amount_code) amount_code_ = table.Required("CO_AMTCD");
}

bool PayerAmountTable::Find(ClaimNumber claim, std::string_view type,
                            const std::function<bool()>& counts,
                            const std::function<bool()>& duplicate, bool* duplicate_found,
                            long* next) {
  // Records marked deleted still hold their sequence number, but are no
  // reason to leave an amount out.
  const auto judge = [&] {
    if (!counts()) return ConvertTable::Seen::kPassedOver;
    if (xbase::d4deleted(table_.table()) == 0 && duplicate()) return ConvertTable::Seen::kAlreadyThere;
    return ConvertTable::Seen::kCounts;
  };
  return table_.NextSequenceUnless(ClaimKey(claim) + std::string(type), sequence_, judge,
                                   duplicate_found, next);
}

bool PayerAmountTable::Add(const PayerAmountRecord& r) {
  if (!table_.Append()) return false;
  bool ok = AssignClaimNumber(claim_, r.claim) && SetText(type_, r.type) &&
            SetNumber(line_, r.line) && SetNumber(line_part_, r.line_part) &&
            SetNumber(sequence_, r.sequence) && SetText(group_, r.group) &&
            SetText(reason_, r.reason) && xbase::f4assignDouble(amount_, r.amount) == 0;
  if (amount_code_ != nullptr) ok = ok && SetText(amount_code_, r.amount_code);
  return ok && table_.Write();
}

}  // namespace tabmend::convert
