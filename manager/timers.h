// The manager's one timer thread: a call is run on it at a given time (turn limits, the
// engines' grace after END, idle games). Callers hold no handle; a callback that has
// become stale finds that out itself (the match compares its turn number).
#pragma once
#include <chrono>
#include <functional>

namespace manager {

using Clock = std::chrono::steady_clock;

// Runs `fn` on the timer thread once `when` has come; `fn` must not block for long.
void runAt(Clock::time_point when, std::function<void()> fn);

} // namespace manager
