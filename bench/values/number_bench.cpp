// Speed of the number paths records go through, one figure each, in
// nanoseconds per field: reading a field's bytes in the small and the
// general form, writing a number into a field's width, and building keys
// from record bytes through the key plans (STR() of an N field, a numeric
// key of one, a claim-style concatenation) and through the general
// evaluation for comparison.
//   number_bench [fields (default 2000000) [figure]]
// A figure's number (from 1) runs that one alone, for counting its
// instructions with perf stat.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "xbase/index/key_encoding.h"
#include "xbase/index/key_expression.h"
#include "xbase/values/number_text.h"

using namespace tabmend::xbase;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

const std::vector<FieldDesc> kFields = {{"CLAIM", 'N', 10, 0, 1},
                                        {"TYPE", 'C', 4, 0, 11},
                                        {"SEQ", 'N', 2, 0, 15},
                                        {"AMOUNT", 'N', 12, 2, 17}};

// 1024 records of claim-like values: the bytes the engine writes.
std::vector<std::string> Records() {
  std::vector<std::string> out;
  for (long i = 0; i < 1024; ++i) {
    char r[64];
    std::snprintf(r, sizeof r, " %10ld%-4s%2ld%12.2f", (i * 7919) % 500001, i % 2 ? "MSCP" : "V", i % 37,
                  static_cast<double>((i * 104729) % 1000000) / 100.0 - (i % 5 == 0 ? 5000 : 0));
    out.emplace_back(r);
  }
  return out;
}

void Report(const char* what, double seconds, long n) {
  if (n > 0) std::printf("%-40s %7.1f ns\n", what, seconds * 1e9 / static_cast<double>(n));
}

}  // namespace

int main(int argc, char** argv) {
  const long fields = argc > 1 ? std::atol(argv[1]) : 2000000;
  const int only = argc > 2 ? std::atoi(argv[2]) : 0;
  int figure = 0;
  // The count of a figure that is not run is 0.
  auto count = [&](long full) { return ++figure == only || only == 0 ? full : 0; };
  const std::vector<std::string> records = Records();
  std::size_t sink = 0;

  long n = count(fields);
  auto start = Clock::now();
  for (long i = 0; i < n; ++i) {
    NumberParse kind;
    SmallDecimal small;
    ParseSmall(kFields[3].Bytes(records[static_cast<std::size_t>(i) & 1023]), &kind, &small);
    sink += small.mantissa;
  }
  Report("read N(12,2), small form", Seconds(start), n);

  n = count(fields);
  start = Clock::now();
  for (long i = 0; i < n; ++i) {
    DecimalNumber d;
    ParseDecimal(kFields[3].Bytes(records[static_cast<std::size_t>(i) & 1023]), &d);
    sink += d.digits.size();
  }
  Report("read N(12,2), general form", Seconds(start), n);

  n = count(fields);
  start = Clock::now();
  for (long i = 0; i < n; ++i) {
    SmallDecimal small{i % 3 == 0, static_cast<std::uint64_t>(i * 7919 % 100000000), 2};
    char out[12];
    FormatSmall(small, 12, 2, out);
    sink += static_cast<unsigned char>(out[11]);
  }
  Report("write N(12,2), small form", Seconds(start), n);

  const struct {
    const char* label;
    const char* expression;
  } keys[] = {
      {"key STR(AMOUNT,12,2)", "STR(AMOUNT,12,2)"},
      {"key AMOUNT (numeric)", "AMOUNT"},
      {"key STR(CLAIM,10)+TYPE+STR(SEQ,2)", "STR(CLAIM,10)+TYPE+STR(SEQ,2)"},
  };
  for (const auto& k : keys) {
    std::string error;
    auto expression = KeyExpression::Compile(k.expression, kFields, &error);
    if (expression == nullptr) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    const bool numeric = expression->type() == ValueType::kNumber;
    std::string key;
    n = count(fields);
    start = Clock::now();
    for (long i = 0; i < n; ++i) {
      if (!expression->BuildDirect(records[static_cast<std::size_t>(i) & 1023], numeric, &key)) return 1;
      sink += static_cast<unsigned char>(key[1]);
    }
    Report((std::string(k.label) + ", plan").c_str(), Seconds(start), n);
    start = Clock::now();
    const long general = count(fields / 4);
    for (long i = 0; i < general; ++i) {
      const Value v = expression->Evaluate(records[static_cast<std::size_t>(i) & 1023], 1);
      MakeKey(v, numeric ? KeyType::kNumber : KeyType::kChar, numeric ? 12 : expression->width(), 12, &key);
      sink += static_cast<unsigned char>(key[1]);
    }
    Report((std::string(k.label) + ", general").c_str(), Seconds(start), general);
  }
  std::printf("(checksum %zu)\n", sink);
  return 0;
}
