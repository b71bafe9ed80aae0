// Free narrative text as the newer structures keep it: one line of printable
// ASCII. Line breaks become spaces, every other byte outside 32..126 becomes
// a space, and the ends are trimmed.
#pragma once

#include <string>
#include <string_view>

namespace tabmend::convert {

// "a\r\nb" gives "a b", "a\r\n\r\nb" gives "a  b", a tab or a lone CR or LF
// gives a space, breaks and blanks at either end go; empty when nothing
// printable is left.
std::string CleanNarrativeText(std::string_view text);

}  // namespace tabmend::convert
