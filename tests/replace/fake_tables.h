// Helpers of the template tests that run over fake table operations: the
// bytes of a file named in Windows form, and a catalogue row by number.
#pragma once

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "engine/catalogue.h"
#include "platform/posix_paths.h"

namespace tabmend::testing {

inline std::string ReadNative(const std::string& win) {
  std::ifstream in(platform::NativePath(win), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline const engine::CatalogueRow& Row(int number) {
  for (const engine::CatalogueRow& row : engine::Catalogue()) {
    if (row.number == number) return row;
  }
  throw std::logic_error("no such update");
}

}  // namespace tabmend::testing
