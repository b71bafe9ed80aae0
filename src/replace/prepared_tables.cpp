/*
 * Upper-cases the key so that paths differing only in ASCII letter case match.
 */
#include "replace/prepared_tables.h"

#include "platform/ascii.h"

namespace tabmend::replace {

std::string PreparedTables::Key(const std::string& folder, const std::string& base) {
  return platform::AsciiUpper(folder + base);
}

}  // namespace tabmend::replace
