// The codes of a claim's paperwork record, from the one-letter values the
// older claim record kept. Values are compared exactly, case included.
#pragma once

#include <string_view>

namespace tabmend::convert {

// How the paperwork is sent: "1" mail "BM", "2" fax "FX", "L" "EL", "M" "EM";
// "3" and every other value, empty included, "AA" (available on request).
std::string_view TransmissionCode(std::string_view indicator);

// The report type code of a paperwork type letter or digit; empty for a value
// without one (K, X, any lower-case letter, empty), which gives no record.
std::string_view ReportTypeCode(std::string_view type);

}  // namespace tabmend::convert
