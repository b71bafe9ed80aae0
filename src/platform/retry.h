// Waiting out a file that another program holds for a moment. On Windows an
// indexing service or a virus scanner opens a file just written or renamed,
// and a copy, rename, delete or open of it fails with a sharing violation
// until it lets go; the same call a little later succeeds.
#pragma once

#include <functional>

namespace tabmend::platform {

struct RetryPolicy {
  int attempts = 10;  // calls in all, the first one included
  int pause_ms = 25;  // the wait before the n-th retry is n times this
};

// Calls `attempt` until it answers true. After a failure it asks `transient`
// whether waiting may help; when it may and fewer than `policy.attempts`
// calls were made, it calls `pause(ms)` and tries again. Answers the last
// call's result, so whatever that call recorded of its failure stands.
bool RetryTransient(const std::function<bool()>& attempt, const std::function<bool()>& transient,
                    const std::function<void(int milliseconds)>& pause,
                    const RetryPolicy& policy = {});

}  // namespace tabmend::platform
