// A service line's free-text narrative cut into the remark lines the claim
// format carries: at most 80 printable characters a line. Line breaks of
// the narrative (carriage return and line feed) keep their lines while
// there are at most 50 of them and none is too long; otherwise the whole
// text is joined with single spaces and cut every 80 characters, so that no
// printable character of the narrative is left out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tabmend::convert {

inline constexpr std::size_t kNarrativeSlots = 50;
inline constexpr std::size_t kNarrativeLineWidth = 80;

// The characters with codes 32 to 126, in order, trimmed.
std::string KeepPrintable(std::string_view text);

// The narrative's lines in order; none empty. Empty for a text without a
// printable character other than the blank.
std::vector<std::string> SplitNarrativeLines(std::string_view text);

}  // namespace tabmend::convert
