// The manager's one timer thread: a call is run on it at a given time (turn limits, the
// engines' grace after END, idle games). runAt gives a handle that cancels the call; a caller
// that keeps none lets the call find out itself that it has become stale.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace manager {

using Clock = std::chrono::steady_clock;

using TimerId = std::uint64_t; // from runAt, never 0
constexpr TimerId NO_TIMER = 0;

// Runs `fn` on the timer thread once `when` has come; `fn` must not block for long.
TimerId runAt(Clock::time_point when, std::function<void()> fn);

// Drops the call of `id` with what it holds, unless it has run or is running; NO_TIMER, a
// cancelled or a run timer: nothing happens. May be called from any thread, a timer's too.
void cancelTimer(TimerId id);

// The calls waiting for their time (neither run, running nor cancelled).
std::size_t pendingTimers();

} // namespace manager
