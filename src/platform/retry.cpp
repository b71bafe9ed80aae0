/*
 * Repeats a failing call, waiting longer each time.
 */
#include "platform/retry.h"

namespace tabmend::platform {

bool RetryTransient(const std::function<bool()>& attempt, const std::function<bool()>& transient,
                    const std::function<void(int milliseconds)>& pause,
                    const RetryPolicy& policy) {
  for (int made = 1;; ++made) {
    if (attempt()) return true;
    if (made >= policy.attempts || !transient()) return false;
    // The default policy waits 25, 50 and so on up to 225 ms, 1125 ms in all.
    pause(policy.pause_ms * made);
  }
}

}  // namespace tabmend::platform
