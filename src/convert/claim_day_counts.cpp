#include "convert/claim_day_counts.h"

#include <array>
#include <cstdio>
#include <iterator>

#include "convert/claim_key.h"
#include "convert/open_at_top.h"
#include "xbase/index_calls.h"
#include "xbase/table_calls.h"

namespace tabmend::convert {

namespace {

struct DayCount {
  const char* field;  // in the old claim table
  const char* code;   // value code in the claim code table
};

constexpr DayCount kDayCounts[] = {
    {"C_COVDAYS", "80"},
    {"C_NCOVDAY", "81"},
    {"C_CODAYS", "82"},
    {"C_LTRDAYS", "83"},
};
constexpr std::size_t kCodes = std::size(kDayCounts);

// A claim's counts; a count the old table has no field for is unknown and
// leaves its code alone.
struct Counts {
  std::array<long, kCodes> days{};
  std::array<bool, kCodes> known{};
};

constexpr const char* kValueType = "V";

// The open claim code table and the fields of its value code records.
class ValueCodes {
 public:
  explicit ValueCodes(ConvertTable& table)
      : table_(table),
        claim_(table.Required("CD_CLAIM")),
        type_(table.Required("CD_TYPE")),
        seq_(table.Required("CD_SEQ")),
        code_(table.Required("CD_CODE")),
        amount_(table.Required("CD_AMOUNT")) {}

  // Every live value code record of the claim with one of the four codes
  // takes that code's count; the codes it lacks whose count is not 0 are
  // appended, numbered on from the highest sequence of its value codes.
  bool Merge(ClaimNumber claim, const Counts& counts) {
    std::array<bool, kCodes> found{};
    long highest = 0;
    const std::string key = ClaimKey(claim) + kValueType;
    for (SeekAnswer at = table_.Seek(key, /*live_only=*/true); at != SeekAnswer::kNone;
         at = table_.SeekNext(key, /*live_only=*/true)) {
      if (at == SeekAnswer::kError) return false;
      if (Text(type_) != kValueType) continue;
      const std::string code = Text(code_);
      for (std::size_t i = 0; i < kCodes; ++i) {
        if (!counts.known[i] || code != kDayCounts[i].code) continue;
        if (!SetAmount(counts.days[i]) || !table_.Write()) return false;
        found[i] = true;
      }
      const long seq = Number(seq_);
      if (seq > highest) highest = seq;
    }
    for (std::size_t i = 0; i < kCodes; ++i) {
      if (counts.days[i] != 0 && !found[i] &&
          !Add(claim, ++highest, kDayCounts[i].code, counts.days[i])) {
        return false;
      }
    }
    return true;
  }

 private:
  bool SetAmount(long count) {
    return xbase::f4assignDouble(amount_, static_cast<double>(count)) == 0;
  }

  bool Add(ClaimNumber claim, long seq, const char* code, long count) {
    char text[24];
    std::snprintf(text, sizeof text, "%.2ld", seq);
    // A sequence cut to the field's width would repeat another one.
    if (std::string_view(text).size() > static_cast<std::size_t>(xbase::f4len(seq_))) return false;
    return table_.Append() && AssignClaimNumber(claim_, claim) && SetText(type_, kValueType) &&
           SetText(seq_, text) && SetText(code_, code) && SetAmount(count) && table_.Write();
  }

  ConvertTable& table_;
  xbase::Field* claim_;
  xbase::Field* type_;
  xbase::Field* seq_;
  xbase::Field* code_;
  xbase::Field* amount_;
};

// Whether any record of the table is marked deleted, in record order.
bool HasDeleted(ConvertTable& table, bool* deleted) {
  if (xbase::d4tagSelectP(table.table(), nullptr) != 0) return false;
  bool error = false;
  for (bool on = table.Top(&error); on; on = table.Skip(&error)) {
    if (xbase::d4deleted(table.table()) != 0) {
      *deleted = true;
      return true;
    }
  }
  return !error;
}

}  // namespace

bool ConvertClaimDayCounts(context::Call& call, const std::string& old_folder,
                           const std::string& new_folder) {
  // Closed in reverse: the claim table first.
  ConvertTable codes_table{call};
  ConvertTable claims{call};
  bool any = false;
  bool any_code = false;
  if (!OpenAtTop(claims, old_folder, "bcclaim", "CLM_ALL", &any) ||
      !OpenAtTop(codes_table, new_folder, "bcccodes", "BY_TYPESEQ", &any_code)) {
    return false;
  }

  xbase::Field* claim_field = claims.Required("CLAIM");
  std::array<xbase::Field*, kCodes> count_fields{};
  bool any_count_field = false;
  for (std::size_t i = 0; i < kCodes; ++i) {
    count_fields[i] = claims.Optional(kDayCounts[i].field);
    any_count_field = any_count_field || count_fields[i] != nullptr;
  }
  if (!any_count_field) {
    const bool claims_closed = claims.Close();
    return codes_table.Close() && claims_closed;
  }
  ValueCodes codes{codes_table};
  if (!claims.ok() || !codes_table.ok()) return false;
  // The claims come in claim order and the code table is rebuilt at the end.
  if (!codes_table.DeferIndexUpkeep(kClaimKeyWidth)) return false;

  bool error = false;
  for (bool on = any; on; on = claims.Skip(&error)) {
    if (xbase::d4deleted(claims.table()) != 0) continue;
    Counts counts{};
    bool all_zero = true;
    for (std::size_t i = 0; i < kCodes; ++i) {
      counts.known[i] = count_fields[i] != nullptr;
      counts.days[i] = Number(count_fields[i]);
      all_zero = all_zero && counts.days[i] == 0;
    }
    if (all_zero) continue;
    ClaimNumber claim = 0;
    if (!ReadClaimNumber(claim_field, &claim) || !codes.Merge(claim, counts)) return false;
  }
  if (error) return false;
  bool deleted = false;
  if (!HasDeleted(codes_table, &deleted)) return false;
  // A pack that has nothing to remove would only rebuild the index a second
  // time and sync the file, the dearest part of the conversion.
  if (deleted && xbase::d4pack(codes_table.table()) != 0) return false;
  if (!codes_table.Reindex()) return false;
  const bool claims_closed = claims.Close();
  return codes_table.Close() && claims_closed;
}

}  // namespace tabmend::convert
