// The related table of the conversion benchmarks: the charges of a claim,
// found by claim key and type, numbered by a sequence.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "xbase/table_calls.h"

namespace tabmend::bench {

inline const std::vector<xbase::FieldSpec> kRelatedFields = {
    {"CL_CLAIM", 'C', 10, 0}, {"CL_TYPE", 'C', 1, 0},   {"CL_SEQ", 'N', 3, 0},
    {"CL_DATE", 'D', 8, 0},   {"CL_AMOUNT", 'N', 12, 2}, {"CL_TEXT", 'C', 40, 0}};

// The 10-character key of claim `i`.
inline std::string ClaimKey(long i) {
  char key[24];
  std::snprintf(key, sizeof key, "%010ld", 1000000 + i);
  return key;
}

// Appends and writes one charge; the date and amount follow from `i`.
inline bool AppendCharge(xbase::Table* t, const std::string& claim, char type, long seq, long i) {
  using namespace xbase;
  if (d4appendBlank(t) != 0) return false;
  f4assign(d4fieldJ(t, 1), claim);
  f4assign(d4fieldJ(t, 2), std::string(1, type));
  f4assignInt(d4fieldJ(t, 3), seq);
  char date[16];
  std::snprintf(date, sizeof date, "2024%02ld%02ld", 1 + i % 12, 1 + i % 28);
  f4assign(d4fieldJ(t, 4), date);
  f4assignDouble(d4fieldJ(t, 5), static_cast<double>(i % 100000) / 100.0);
  f4assign(d4fieldJ(t, 6), "converted charge");
  return d4writeLow(t, d4recNoLow(t), 0, 1) == 0;
}

}  // namespace tabmend::bench
