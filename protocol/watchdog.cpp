#include "protocol/watchdog.h"

#include <chrono>
#include <thread>

int timeBudget = 0;
std::atomic<int> searchState{SEARCH_RUNNING};
std::atomic<bool> softTimeUp{false};
std::atomic<bool> stopRequested{false};

int64_t tickMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void runWatchdog() {
    // timeBudget was written before this thread started and stays fixed while it runs.
    const int64_t budget = timeBudget;
    const int64_t softBudget = timeBudget / 4;
    const int64_t start = tickMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    while (searchState.load() == SEARCH_RUNNING) {
        if (tickMs() - start >= budget || stopRequested.load()) break;
        if (tickMs() - start >= softBudget) softTimeUp.store(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The last write of this thread: the requester waits for it.
    searchState.store(WATCHDOG_DONE);
}
