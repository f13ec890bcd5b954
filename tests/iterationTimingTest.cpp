/*
 * Checks the forecast that decides whether another search iteration is worth starting. Recorded
 * times give a growth factor, the last time multiplied by that factor and a share of 0.25 gives
 * the expected wait for a first value, and startNextIteration sets this against the budget. The
 * expected numbers depend on one another in that order, so a change to the growth rule shifts the
 * later tests as well.
 */
#include "AI/iterationTiming.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// The order matters: growth is measured between neighbouring times.
IterationTimes timesOf(std::initializer_list<int64_t> ms) {
    IterationTimes times;
    for (const int64_t t : ms) addIterationTime(times, t);
    return times;
}

// The mean is geometric: 10, 60, 480 grows by 6 and then 8, giving sqrt(48), about 6.928. A ratio
// of 20 is held to the upper bound, and ratios of 2 and 0 to the lower one.
TEST(IterationTiming, GrowthIsTheMeanMeasuredRatioWithinItsBounds) {
    struct Case {
        std::initializer_list<int64_t> ms;
        double growth;
    } cases[] = {
        {{}, DEFAULT_GROWTH},
        {{40}, DEFAULT_GROWTH},
        {{3, 20}, DEFAULT_GROWTH}, // too short to time
        {{10, 80}, 8.0},
        {{10, 60, 480}, 6.928203},    // sqrt(6 * 8)
        {{2, 10, 60, 480}, 6.928203}, // the 2 ms iteration is left out
        {{10, 200}, MAX_GROWTH},
        {{10, 20}, MIN_GROWTH},
        {{10, 0}, MIN_GROWTH},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(expectedGrowth(timesOf(c.ms)), c.growth, 1e-5) << c.ms.size() << " times";
}

TEST(IterationTiming, FirstValueIsTheLastTimeGrownByItsShare) {
    EXPECT_EQ(expectedFirstValueMs(timesOf({})), 0);
    EXPECT_EQ(expectedFirstValueMs(timesOf({0})), 0);
    EXPECT_EQ(expectedFirstValueMs(timesOf({100})), 200);         // 100 * 8 * 0.25
    // 480 * 6.928 * 0.25 is about 831.4, rounded up to 832.
    EXPECT_EQ(expectedFirstValueMs(timesOf({10, 60, 480})), 832); // 480 * 6.93 * 0.25, up
    EXPECT_EQ(expectedFirstValueMs(timesOf({10, 200})), 600);     // 200 * 12 * 0.25
}

// The limit is inclusive: 740 + 160 is exactly 900 and starts, 741 + 160 is 901 and doesn't.
// Before the flag the forecast isn't consulted: 800 + 160 is over the budget, yet the iteration
// starts.
TEST(IterationTiming, StartsNextIterationByThreadsFlagAndExpectedTime) {
    const IterationTimes timed = timesOf({10, 80}); // first value expected after 160 ms
    struct Case {
        int64_t elapsed;
        int budget;
        int threads;
        bool softTimeUp;
        bool start;
    } cases[] = {
        // One thread: the quarter-budget flag alone.
        {10, 900, 1, false, true},
        {300, 900, 1, true, false},
        {800, 900, 1, false, true},
        // Several threads: before the flag as with one; after it, when the
        // first value is expected within the budget.
        {800, 900, 4, false, true},
        {300, 900, 4, true, true},
        {740, 900, 4, true, true},
        {741, 900, 4, true, false},
        {740, 900, 2, true, true},
        {741, 900, 8, true, false},
        {0, -100, 4, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(startNextIteration(timed, c.elapsed, c.budget, c.threads, c.softTimeUp), c.start)
            << c.elapsed << " of " << c.budget << " ms, " << c.threads << " threads";
}

TEST(IterationTiming, TimesBeyondTheLastDepthReplaceTheLastEntry) {
    IterationTimes times;
    // Two more times than there is room for: the count stops at the maximum, and the last entry
    // holds the newest time, MAX_TIMED_ITERATIONS + 1.
    for (int k = 0; k < MAX_TIMED_ITERATIONS + 2; ++k) addIterationTime(times, k);
    EXPECT_EQ(times.count, MAX_TIMED_ITERATIONS);
    EXPECT_EQ(times.ms[MAX_TIMED_ITERATIONS - 1], MAX_TIMED_ITERATIONS + 1);
    addIterationTime(times, -3); // a clock that went back counts as 0
    EXPECT_EQ(times.ms[MAX_TIMED_ITERATIONS - 1], 0);
}

} // namespace
