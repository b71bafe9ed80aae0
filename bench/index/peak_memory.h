// The peak resident memory of this process so far, in kB (Linux).
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

namespace tabmend::bench {

inline long PeakKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

}  // namespace tabmend::bench
