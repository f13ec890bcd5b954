/*
 * Runs the watchdog against the atomics it shares with a search and checks which state and flags
 * it leaves behind. Each test sets timeBudget and the starting state, then calls runWatchdog
 * directly or on a detached thread; WATCHDOG_DONE marks its end. The state must be back at
 * SEARCH_RUNNING before another run, which the fixture does for each test.
 */
#include "protocol/watchdog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

class Watchdog : public ::testing::Test {
  protected:
    void SetUp() override {
        searchState.store(SEARCH_RUNNING);
        softTimeUp.store(false);
    }
    void TearDown() override {
        timeBudget = 0;
        stopRequested.store(false);
    }
};

TEST_F(Watchdog, SpentBudgetStopsAtTheFirstCheck) {
    for (int budget : {-100, 0, 1}) {
        searchState.store(SEARCH_RUNNING);
        softTimeUp.store(false);
        timeBudget = budget;
        runWatchdog();
        EXPECT_EQ(searchState.load(), WATCHDOG_DONE) << budget;
        EXPECT_FALSE(softTimeUp.load()) << budget;
    }
}

TEST_F(Watchdog, ReturnedSearchIsAcknowledgedWithoutTheSoftFlag) {
    // About 28 hours in milliseconds, so a return within five seconds cannot come from the budget.
    timeBudget = 100000000;
    searchState.store(SEARCH_RETURNED);
    const int64_t start = tickMs();
    runWatchdog();
    EXPECT_EQ(searchState.load(), WATCHDOG_DONE);
    EXPECT_FALSE(softTimeUp.load());
    EXPECT_LT(tickMs() - start, 5000);
}

TEST_F(Watchdog, SoftFlagComesBeforeTheHardStop) {
    timeBudget = 40;
    const int64_t start = tickMs();
    runWatchdog();
    EXPECT_GE(tickMs() - start, 40);
    EXPECT_EQ(searchState.load(), WATCHDOG_DONE);
    EXPECT_TRUE(softTimeUp.load());
}

TEST_F(Watchdog, DetachedWatchdogFinishesAfterTheHandshake) {
    timeBudget = 100000000;
    std::thread(runWatchdog).detach();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The exchange needs a variable to compare with, and it succeeds only if the watchdog has not
    // already ended the run itself.
    int running = SEARCH_RUNNING;
    EXPECT_TRUE(searchState.compare_exchange_strong(running, SEARCH_RETURNED));
    const int64_t start = tickMs();
    // A detached thread cannot be joined, so the state is polled, with a limit that turns a hang
    // into a failed check.
    while (searchState.load() != WATCHDOG_DONE && tickMs() - start < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(searchState.load(), WATCHDOG_DONE);
    EXPECT_FALSE(softTimeUp.load());
}

TEST_F(Watchdog, StopRequestEndsTheWatchdogLikeASpentBudget) {
    timeBudget = 100000000;
    stopRequested.store(true);
    const int64_t start = tickMs();
    runWatchdog();
    EXPECT_EQ(searchState.load(), WATCHDOG_DONE);
    EXPECT_FALSE(softTimeUp.load());
    EXPECT_LT(tickMs() - start, 5000);
}

TEST_F(Watchdog, StopRequestReachesARunningWatchdog) {
    timeBudget = 100000000;
    std::thread(runWatchdog).detach();
    // Gives the watchdog time to start waiting, so the request arrives in the middle of its run.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stopRequested.store(true);
    const int64_t start = tickMs();
    while (searchState.load() != WATCHDOG_DONE && tickMs() - start < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(searchState.load(), WATCHDOG_DONE);
}

} // namespace
