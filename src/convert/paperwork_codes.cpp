/*
 * Translates paperwork values through two constant tables that share one linear search. Each
 * public function picks its table and the answer for a value not found there.
 */
#include "convert/paperwork_codes.h"

#include <array>
#include <utility>

namespace tabmend::convert {

namespace {

using CodePair = std::pair<std::string_view, std::string_view>;

// The array size must equal the number of pairs: a spare element would be an empty pair, and an
// empty indicator would match it instead of falling back to "AA".
constexpr std::array<CodePair, 5> kTransmission{{
    {"1", "BM"}, {"2", "FX"}, {"3", "AA"}, {"L", "EL"}, {"M", "EM"},
}};

// Several types share a code, as E, F and Q do with "CT", so the type cannot be recovered from it.
constexpr std::array<CodePair, 27> kReportType{{
    {"A", "B2"}, {"B", "EB"}, {"C", "DG"}, {"D", "OB"}, {"E", "CT"}, {"F", "CT"},
    {"G", "PZ"}, {"H", "OZ"}, {"I", "PO"}, {"J", "B2"}, {"L", "77"}, {"M", "AS"},
    {"N", "B2"}, {"O", "B3"}, {"P", "B4"}, {"Q", "CT"}, {"R", "DA"}, {"S", "DS"},
    {"T", "MT"}, {"U", "NN"}, {"V", "OZ"}, {"W", "PN"}, {"Y", "OZ"}, {"Z", "OZ"},
    {"1", "RB"}, {"2", "RR"}, {"3", "RT"},
}};

template <std::size_t N>
std::string_view Find(const std::array<CodePair, N>& table, std::string_view value,
                      std::string_view otherwise) {
  for (const auto& [from, to] : table) {
    if (from == value) return to;
  }
  return otherwise;
}

}  // namespace

std::string_view TransmissionCode(std::string_view indicator) {
  return Find(kTransmission, indicator, "AA");
}

std::string_view ReportTypeCode(std::string_view type) { return Find(kReportType, type, ""); }

}  // namespace tabmend::convert
