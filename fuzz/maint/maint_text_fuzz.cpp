// The texts the maintenance entries read from disk: INI files, charge file
// lines and amounts. Any input must be answered without a crash, and an
// amount's text must read back as a value with the same text.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "maint/charge_amount.h"
#include "maint/charge_file.h"
#include "platform/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)tabmend::platform::IniSectionKeyNames(text, "Database Tables");
  for (const std::string& line : tabmend::maint::SplitLines(text)) {
    (void)tabmend::maint::ParseChargeLine(line);
  }

  const double parsed = tabmend::maint::ParseChargeAmount(text);
  const std::string once = tabmend::maint::FormatChargeAmount(parsed);
  if (tabmend::maint::FormatChargeAmount(tabmend::maint::ParseChargeAmount(once)) != once) {
    std::abort();
  }
  if (size >= sizeof(double)) {
    double raw;
    std::memcpy(&raw, data, sizeof raw);
    const std::string t = tabmend::maint::FormatChargeAmount(raw);
    const std::string again =
        tabmend::maint::FormatChargeAmount(tabmend::maint::ParseChargeAmount(t));
    // Near the end of the double range the 15-digit text rounds beyond it
    // and reads as not a number; no charge comes near.
    if (std::isfinite(raw) && std::fabs(raw) < 1e300 && again != t) std::abort();
  }
  return 0;
}
