/*
 * Turns a narrative into remark lines in two stages: it splits at CR LF and cleans each piece,
 * then either keeps those pieces as the lines or, if they do not fit, joins and recuts them.
 * KeepPrintable runs on each piece after the split, since it would remove the very breaks the
 * split looks for.
 */
#include "convert/narrative_lines.h"

#include "context/trim.h"

namespace tabmend::convert {

namespace {

constexpr std::string_view kLineBreak = "\r\n";

}  // namespace

std::string KeepPrintable(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (const char ch : text) {
    const auto code = static_cast<unsigned char>(ch);
    // A dropped character leaves no blank behind: "a", tab, "b" gives "ab".
    if (code >= 32 && code <= 126) kept.push_back(ch);
  }
  return std::string(context::Trim(kept));
}

std::vector<std::string> SplitNarrativeLines(std::string_view text) {
  // Every piece between line breaks; blank lines vanish because the text
  // after a break is trimmed. Pieces past the slots are kept as overflow
  // rather than dropped.
  std::vector<std::string> pieces;
  for (;;) {
    const std::size_t at = text.find(kLineBreak);
    if (at == std::string_view::npos) break;
    pieces.push_back(KeepPrintable(text.substr(0, at)));
    text = context::Trim(text.substr(at + kLineBreak.size()));
  }
  pieces.push_back(KeepPrintable(text));

  bool cut = false;
  for (std::size_t i = 0; i < pieces.size() && !cut; ++i) {
    // The index counts pieces, blank ones included, so a blank first piece uses up a slot. Text in
    // piece 51 forces the recut even when every piece is short.
    cut = i < kNarrativeSlots ? pieces[i].size() > kNarrativeLineWidth : !pieces[i].empty();
  }

  std::vector<std::string> lines;
  if (!cut) {
    for (std::string& piece : pieces) {
      if (!piece.empty()) lines.push_back(std::move(piece));
    }
    return lines;
  }

  std::string joined;
  for (const std::string& piece : pieces) {
    if (piece.empty()) continue;
    if (!joined.empty()) joined.push_back(' ');
    joined += piece;
  }
  std::string_view rest = context::Trim(joined);
  while (!rest.empty()) {
    // With 200 characters and no blanks at the cuts this gives lines of 80, 80 and 40. The rest is
    // trimmed before each pass and so starts with a nonblank, which keeps every line from being
    // empty.
    lines.emplace_back(context::Trim(rest.substr(0, kNarrativeLineWidth)));
    rest = rest.size() > kNarrativeLineWidth ? context::Trim(rest.substr(kNarrativeLineWidth))
                                             : std::string_view();
  }
  return lines;
}

}  // namespace tabmend::convert
