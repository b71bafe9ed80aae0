// What this process has used so far (Linux): its peak resident memory,
// and the read calls it made to the system (every file read, cached or not).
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

inline long ReadCalls() {
  std::ifstream io("/proc/self/io");
  std::string line;
  while (std::getline(io, line)) {
    if (line.rfind("syscr:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

}  // namespace tabmend::bench
