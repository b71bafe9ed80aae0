/*
 * Fills the four zeros of a fixed prefix from the right, so 12345 keeps only 2345 and 0 leaves
 * 0000.
 */
#include "context/update_message.h"

namespace tabmend::context {

std::string UpdateMessage(int number, std::string_view text) {
  std::string out = "Update0000- ";
  for (int i = 9; i >= 6 && number > 0; --i) {
    out[static_cast<std::size_t>(i)] = static_cast<char>('0' + number % 10);
    number /= 10;
  }
  out.append(text);
  return out;
}

}  // namespace tabmend::context
