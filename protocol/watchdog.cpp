#include "protocol/watchdog.h"
// STUB: replaced by the real watchdog.
int timeBudget = 0;
std::atomic<int> searchState{0};
std::atomic<bool> softTimeUp{false};
int64_t tickMs() { return 0; }
void runWatchdog() {}
