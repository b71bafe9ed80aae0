// The revenue code charge file: one line per charge, "code|amount", each line
// ended by carriage return and line feed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tabmend::maint {

// Its name in the private directory.
inline constexpr const char* kChargeFileName = "revupdmp.txt";

// Larger files are refused rather than read into memory; the real file has
// one short line per revenue code.
inline constexpr std::size_t kChargeFileLimit = 16u << 20;

// "0450|125.5" for code "0450" and 125.5 (the code as given; callers trim).
std::string ChargeLine(std::string_view code, double amount);

// The file's content: every line followed by "\r\n".
std::string ChargeFileText(const std::vector<std::string>& lines);

// The lines of a text: a line ends at "\r\n", at a lone "\r" or at a lone
// "\n"; a last line without an end counts, an empty text has no lines.
std::vector<std::string> SplitLines(std::string_view text);

struct ChargeEntry {
  std::string code;   // exactly four characters
  double amount = 0;  // 0 also when the amount text is not a number
};

// The entry of one line, or nothing when the line's first "|" is not its
// fifth character. The code is the first four characters as they are; the
// amount is read from everything after the "|".
std::optional<ChargeEntry> ParseChargeLine(std::string_view line);

}  // namespace tabmend::maint
