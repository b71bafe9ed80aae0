#include "replace/prepared_tables.h"

namespace tabmend::replace {

std::string PreparedTables::Key(const std::string& folder, const std::string& base) {
  std::string key = folder + base;
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

}  // namespace tabmend::replace
