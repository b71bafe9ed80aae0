/*
 * Builds and takes apart the text of the charge file, leaving the amounts to FormatChargeAmount
 * and ParseChargeAmount.
 */
#include "maint/charge_file.h"

#include "maint/charge_amount.h"

namespace tabmend::maint {

namespace {
constexpr std::size_t kCodeLength = 4;
}  // namespace

std::string ChargeLine(std::string_view code, double amount) {
  std::string line(code);
  line += '|';
  line += FormatChargeAmount(amount);
  return line;
}

std::string ChargeFileText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      ++i;
      continue;
    }
    lines.emplace_back(text.substr(start, i - start));
    // A "\r\n" pair is stepped over as one end, so it yields no extra empty line: "a\r\n\rb" gives
    // "a", "" and "b".
    i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
    start = i;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::optional<ChargeEntry> ParseChargeLine(std::string_view line) {
  // A line without "|" fails this test too. "0450|" passes with amount 0, and a second "|" falls
  // into the amount text, which then reads as 0.
  if (line.find('|') != kCodeLength) return std::nullopt;
  return ChargeEntry{std::string(line.substr(0, kCodeLength)),
                     ParseChargeAmount(line.substr(kCodeLength + 1))};
}

}  // namespace tabmend::maint
