// The claims table of the index benchmarks: five fields and three tags (a
// 10-character claim key, a 16-character composite key and a numeric key).
// Claim numbers are scattered, or ascending as the conversions append them.
#pragma once

#include <string>
#include <vector>

#include "xbase/index_calls.h"
#include "xbase/table_calls.h"

namespace tabmend::bench {

inline const std::vector<xbase::FieldSpec> kClaimFields = {
    {"CL_CLAIM", 'N', 10, 0}, {"CL_TYPE", 'C', 4, 0}, {"CL_SEQ", 'N', 2, 0},
    {"CL_AMOUNT", 'N', 12, 2}, {"CL_NAME", 'C', 30, 0}};
inline const std::vector<xbase::TagDefinition> kClaimTags = {
    {"CLAIM", "STR(CL_CLAIM,10)", "", false, false},
    {"BY_TYPE", "STR(CL_CLAIM,10)+CL_TYPE+STR(CL_SEQ,2)", "", false, false},
    {"AMOUNT", "CL_AMOUNT", "", false, false},
};
inline const char* const kClaimTypes[] = {"MSCP", "FACC", "REFC", "V"};

inline long ClaimOf(long i, long n, bool ascending) { return ascending ? (i + 1) / 2 : (i * 7919) % (n / 2 + 1); }
inline long SeqOf(long i) { return i % 37; }
inline double AmountOf(long i) { return static_cast<double>((i * 104729) % 1000000) / 100.0; }

// Appends records 1..n; false on a failure.
inline bool FillClaims(xbase::Table* t, long n, bool ascending) {
  using namespace xbase;
  Field* claim = d4field(t, "CL_CLAIM");
  Field* type = d4field(t, "CL_TYPE");
  Field* seq = d4field(t, "CL_SEQ");
  Field* amount = d4field(t, "CL_AMOUNT");
  Field* name = d4field(t, "CL_NAME");
  for (long i = 1; i <= n; ++i) {
    if (d4appendBlank(t) != 0) return false;
    f4assignInt(claim, ClaimOf(i, n, ascending));
    f4assign(type, kClaimTypes[i % 4]);
    f4assignInt(seq, SeqOf(i));
    f4assignDouble(amount, AmountOf(i));
    f4assign(name, "name " + std::to_string(i));
  }
  return d4writeLow(t, d4recNoLow(t), 0, 1) == 0 && d4unlock(t) == 0;
}

}  // namespace tabmend::bench
