// One flag per update number of a run: set once the update has begun to
// change live files, so that a failed run knows which tables to put back.
#pragma once

#include <array>

namespace tabmend::engine {

inline constexpr int kFirstUpdateNumber = 91;
inline constexpr int kLastUpdateNumber = 203;

class AppliedFlags {
 public:
  // Numbers outside 91..203 share one spare flag that nothing reads.
  bool& operator[](int number) {
    return InRange(number) ? flags_[Index(number)] : spare_;
  }
  bool IsSet(int number) const { return InRange(number) && flags_[Index(number)]; }
  void ClearAll() { flags_.fill(false); }

 private:
  static bool InRange(int number) {
    return number >= kFirstUpdateNumber && number <= kLastUpdateNumber;
  }
  static std::size_t Index(int number) {
    return static_cast<std::size_t>(number - kFirstUpdateNumber);
  }
  std::array<bool, kLastUpdateNumber - kFirstUpdateNumber + 1> flags_{};
  bool spare_ = false;
};

}  // namespace tabmend::engine
