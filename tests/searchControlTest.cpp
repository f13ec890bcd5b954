/*
 * Runs the search's watchdog against spent, long and cut-off budgets and reads the outcome from
 * the control's state and soft flag. Some tests call runWatchdog on their own thread, so its
 * return is the end of the run; others use startSearchControl and pair each start with
 * waitSearchControl. Budgets are in milliseconds, and 100000000 is over 27 hours, so a run ending
 * within five seconds was ended by a state change or a stop request, not by time.
 */
#include "AI/searchControl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Each test has a control of its own, as every caller of a search does.
class SearchControlTest : public ::testing::Test {
  protected:
    SearchControl control;

    // For the tests that call runWatchdog directly. Integer division makes the soft budget: 40
    // gives 10, and 1 gives 0. State and soft flag keep their former values.
    void setBudget(int budget) {
        control.timeBudget = budget;
        control.softBudget = budget / 4;
    }

    // Waits at most five seconds for the watchdog's last write.
    bool watchdogDone() {
        const int64_t start = tickMs();
        while (control.state.load() != WATCHDOG_DONE && tickMs() - start < 5000)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Reads the state afresh, so a last write that lands just as the time runs out still
        // counts.
        return control.state.load() == WATCHDOG_DONE;
    }
};

TEST_F(SearchControlTest, SpentBudgetStopsAtTheFirstCheck) {
    for (int budget : {-100, 0, 1}) {
        // The round before left WATCHDOG_DONE here, so the state must be set back to running.
        control.state.store(SEARCH_RUNNING);
        control.softTimeUp.store(false);
        setBudget(budget);
        runWatchdog(control);
        EXPECT_EQ(control.state.load(), WATCHDOG_DONE) << budget;
        // The soft budgets are -25, 0 and 0, as spent as the hard ones, yet the flag stays clear:
        // the hard limit takes precedence.
        EXPECT_FALSE(control.softTimeUp.load()) << budget;
        EXPECT_FALSE(searchRunning(control));
    }
}

TEST_F(SearchControlTest, ReturnedSearchIsAcknowledgedWithoutTheSoftFlag) {
    setBudget(100000000);
    control.state.store(SEARCH_RETURNED);
    const int64_t start = tickMs();
    runWatchdog(control);
    EXPECT_EQ(control.state.load(), WATCHDOG_DONE);
    EXPECT_FALSE(control.softTimeUp.load());
    EXPECT_LT(tickMs() - start, 5000);
}

TEST_F(SearchControlTest, SoftFlagComesBeforeTheHardStop) {
    setBudget(40);
    const int64_t start = tickMs();
    runWatchdog(control);
    EXPECT_GE(tickMs() - start, 40);
    EXPECT_EQ(control.state.load(), WATCHDOG_DONE);
    EXPECT_TRUE(softLimitReached(control));
}

// The soft limit is the control's own: a soft budget of 0 with a long hard one
// sets the flag at the first check and keeps the search running.
TEST_F(SearchControlTest, SoftLimitIsItsOwnBudget) {
    startSearchControl(control, 100000000, 0);
    const int64_t start = tickMs();
    while (!softLimitReached(control) && tickMs() - start < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(softLimitReached(control));
    // The soft flag alone must not end the search.
    EXPECT_TRUE(searchRunning(control));
    waitSearchControl(control);
    EXPECT_EQ(control.state.load(), WATCHDOG_DONE);
}

TEST_F(SearchControlTest, StartAndWaitMakeTheHandshake) {
    for (int round = 0; round < 3; ++round) {
        startSearchControl(control, 100000000, 25000000);
        EXPECT_EQ(control.timeBudget, 100000000);
        // From the second round on, this shows that a start replaces the WATCHDOG_DONE of the
        // round before.
        EXPECT_TRUE(searchRunning(control));
        const int64_t start = tickMs();
        waitSearchControl(control);
        EXPECT_EQ(control.state.load(), WATCHDOG_DONE);
        EXPECT_FALSE(control.softTimeUp.load());
        EXPECT_LT(tickMs() - start, 5000);
    }
}

TEST_F(SearchControlTest, StopRequestEndsTheWatchdogLikeASpentBudget) {
    setBudget(100000000);
    requestStop(control);
    const int64_t start = tickMs();
    runWatchdog(control);
    EXPECT_EQ(control.state.load(), WATCHDOG_DONE);
    EXPECT_FALSE(control.softTimeUp.load());
    EXPECT_LT(tickMs() - start, 5000);
}

TEST_F(SearchControlTest, StopRequestReachesARunningWatchdog) {
    startSearchControl(control, 100000000, 25000000);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(searchRunning(control));
    requestStop(control);
    // Checked before waitSearchControl, which ends a watchdog even without a stop request and
    // would hide a request that went unnoticed.
    EXPECT_TRUE(watchdogDone());
    waitSearchControl(control); // returns at once
}

// A stop asked for before the start stops that search; once cleared, the
// next search runs.
TEST_F(SearchControlTest, StopBeforeTheStartStopsThatSearchUntilCleared) {
    requestStop(control);
    startSearchControl(control, 100000000, 25000000);
    EXPECT_TRUE(watchdogDone());
    waitSearchControl(control);

    clearStopRequest(control);
    startSearchControl(control, 100000000, 25000000);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(searchRunning(control));
    waitSearchControl(control);
}

TEST(SearchControl, NeverStoppedRuns) {
    EXPECT_TRUE(searchRunning(NEVER_STOPPED));
    EXPECT_FALSE(softLimitReached(NEVER_STOPPED));
}

} // namespace
