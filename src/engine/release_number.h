// The installed release of the claims application, as the installer or the
// executable's version resource names it.
#pragma once

#include <cstdint>
#include <string>

namespace tabmend::engine {

struct ReleaseNumber {
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
  std::uint16_t release = 0;
  std::uint16_t build = 0;

  friend bool operator==(const ReleaseNumber&, const ReleaseNumber&) = default;
};

// "major.minor.release.build", each part in decimal without leading zeros.
std::string ReleaseToText(const ReleaseNumber& number);

}  // namespace tabmend::engine
