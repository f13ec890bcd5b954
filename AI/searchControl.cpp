#include "AI/searchControl.h"

#include <chrono>
#include <system_error>
#include <thread>

const SearchControl NEVER_STOPPED{};

int64_t tickMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void runWatchdog(SearchControl& control) {
    // The budgets were written before this thread started and stay fixed while it runs.
    const int64_t budget = control.timeBudget;
    const int64_t softBudget = control.softBudget;
    const int64_t start = tickMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    while (control.state.load() == SEARCH_RUNNING) {
        if (tickMs() - start >= budget || control.stopRequested.load()) break;
        if (tickMs() - start >= softBudget) control.softTimeUp.store(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The last write of this thread: the caller waits for it.
    control.state.store(WATCHDOG_DONE);
}

void startSearchControl(SearchControl& control, int timeBudget, int softBudget) {
    control.timeBudget = timeBudget;
    control.softBudget = softBudget;
    control.state.store(SEARCH_RUNNING);
    control.softTimeUp.store(false);
    try {
        std::thread(runWatchdog, std::ref(control)).detach();
    } catch (const std::system_error&) {
        // Without a watchdog nothing could stop the search.
        control.state.store(WATCHDOG_DONE);
    }
}

void requestStop(SearchControl& control) {
    control.stopRequested.store(true);
}

void clearStopRequest(SearchControl& control) {
    control.stopRequested.store(false);
}

void waitSearchControl(SearchControl& control) {
    // If the watchdog has already finished, the exchange fails and leaves WATCHDOG_DONE.
    int running = SEARCH_RUNNING;
    control.state.compare_exchange_strong(running, SEARCH_RETURNED);
    while (control.state.load() != WATCHDOG_DONE)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
