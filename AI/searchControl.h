// The time control of one search: its budget and soft limit, the stop state
// every search thread reads at each node, the stop request, and the watchdog
// thread that ends the search when the budget is spent or a stop was asked
// for. The caller starts it, may ask it to stop (the manager's STOP) and waits
// for it once the search has returned; the search only reads it.
#pragma once
#include <atomic>
#include <cstdint>

// state values
constexpr int SEARCH_RUNNING = 0;  // the search runs, the watchdog watches
constexpr int SEARCH_RETURNED = 1; // the search has returned and waits for the watchdog
constexpr int WATCHDOG_DONE = 2;   // the watchdog has finished (time over or search done)

struct SearchControl {
    int timeBudget = 0; // milliseconds, may be negative; written before the watchdog starts
    int softBudget = 0; // milliseconds; softTimeUp once they have passed
    std::atomic<int> state{SEARCH_RUNNING}; // anything but SEARCH_RUNNING stops the search
    std::atomic<bool> softTimeUp{false};    // no new iteration starts after it
    // A stop asked for by the caller; the watchdog then ends the search as if
    // the budget were spent. Kept until clearStopRequest, so that a stop asked
    // for just before the start stops that search.
    std::atomic<bool> stopRequested{false};
};

// A control that never stops its search: that of a search nobody times (the
// benchmark's, the tests' node searches), and a context's until a search sets its own.
extern const SearchControl NEVER_STOPPED;

// The two things a search reads: one relaxed load each.
inline bool searchRunning(const SearchControl& control) {
    return control.state.load(std::memory_order_relaxed) == SEARCH_RUNNING;
}
inline bool softLimitReached(const SearchControl& control) {
    return control.softTimeUp.load(std::memory_order_relaxed);
}

// Starts the watchdog of one search with its budget and soft limit (in
// milliseconds); without a thread for it the search is stopped at once, so
// that it answers with its first choice.
void startSearchControl(SearchControl& control, int timeBudget, int softBudget);

// Asks the search under control to stop (STOP, YXSTOP); safe from any thread.
void requestStop(SearchControl& control);

// Forgets a stop asked for an earlier search: done before anything may ask
// the next one to stop.
void clearStopRequest(SearchControl& control);

// After the search has returned: tells the watchdog and waits for its last
// write, after which it touches the control no more.
void waitSearchControl(SearchControl& control);

// The watchdog thread's procedure.
void runWatchdog(SearchControl& control);

// Milliseconds of a monotonic clock.
int64_t tickMs();
