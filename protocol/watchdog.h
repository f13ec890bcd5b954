// Time control of one move request: the budget, the flags the watchdog thread
// sets, the manager's stop request, and the watchdog itself. These values are
// the only data shared between the search thread, the watchdog and the input
// reader; the watchdog's searchState is the one thing that stops a search.
#pragma once
#include <atomic>
#include <cstdint>

// searchState values
constexpr int SEARCH_RUNNING = 0;  // the search runs, the watchdog watches
constexpr int SEARCH_RETURNED = 1; // the search has returned and waits for the watchdog
constexpr int WATCHDOG_DONE = 2;   // the watchdog has finished (time over or search done)

extern int timeBudget; // milliseconds, may be negative; written before the watchdog starts
extern std::atomic<int> searchState;
extern std::atomic<bool> softTimeUp; // a quarter of the budget has passed
// Set by the input reader when the manager sends STOP during a search; the
// watchdog then ends the search as if the budget were spent. The reader
// clears it when the next move request begins.
extern std::atomic<bool> stopRequested;

// Milliseconds of a monotonic clock.
int64_t tickMs();

// The watchdog thread's procedure.
void runWatchdog();
