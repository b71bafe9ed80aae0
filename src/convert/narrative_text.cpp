#include "convert/narrative_text.h"

#include "context/trim.h"

namespace tabmend::convert {

// A CR LF pair is one space, not two: the pair is folded first, then the
// remaining control bytes each become a space. Trimming between the two
// steps, as the rule was first written, only ever takes blanks off the ends,
// which the final trim takes anyway, so one pass gives the same text.
std::string CleanNarrativeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out.push_back(' ');
      ++i;
    } else {
      out.push_back(c < 32 || c > 126 ? ' ' : static_cast<char>(c));
    }
  }
  return std::string(context::Trim(out));
}

}  // namespace tabmend::convert
