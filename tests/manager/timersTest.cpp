// The timer thread: calls run in time order, a cancelled call never runs and lets go of what it
// holds at once, and a handle that has run or is running cancels nothing.
#include "manager/timers.h"

#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace manager;
using namespace std::chrono_literals;

namespace {

// The order the calls ran in, and a wait for a number of them.
struct Runs {
    std::mutex mutex;
    std::condition_variable grew;
    std::vector<int> order;
    void add(int k) {
        std::lock_guard lock(mutex);
        order.push_back(k);
        grew.notify_all();
    }
    bool waitFor(std::size_t n) {
        std::unique_lock lock(mutex);
        return grew.wait_for(lock, 5s, [&] { return order.size() >= n; });
    }
};

} // namespace

TEST(Timers, RunInTimeOrderAndACancelledCallNeverRuns) {
    Runs runs;
    const auto now = Clock::now();
    runAt(now + 60ms, [&] { runs.add(3); });
    const TimerId dropped = runAt(now + 20ms, [&] { runs.add(99); });
    runAt(now + 10ms, [&] { runs.add(1); });
    runAt(now + 40ms, [&] { runs.add(2); });
    cancelTimer(dropped);
    ASSERT_TRUE(runs.waitFor(3));
    std::this_thread::sleep_for(30ms);
    std::lock_guard lock(runs.mutex);
    EXPECT_EQ(runs.order, (std::vector<int>{1, 2, 3}));
}

TEST(Timers, CancellingLetsGoOfWhatTheCallHolds) {
    auto held = std::make_shared<int>(7);
    const std::size_t before = pendingTimers();
    const TimerId id = runAt(Clock::now() + 1h, [held] {});
    EXPECT_EQ(held.use_count(), 2);
    EXPECT_EQ(pendingTimers(), before + 1);
    std::this_thread::sleep_for(20ms); // the thread is waiting for it by now
    cancelTimer(id);
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_EQ(pendingTimers(), before);
    cancelTimer(id);       // twice: nothing
    cancelTimer(NO_TIMER); // no timer: nothing
    EXPECT_EQ(pendingTimers(), before);
    // The thread that waited for the cancelled call goes on with the next one.
    Runs runs;
    runAt(Clock::now() + 10ms, [&] { runs.add(1); });
    EXPECT_TRUE(runs.waitFor(1));
}

// A call that runs may cancel another one, or its own handle (which has run); a handle that
// has run cancels nothing later either.
TEST(Timers, ACallMayCancelTimersAndARunHandleIsHarmless) {
    Runs runs;
    std::atomic<TimerId> later = NO_TIMER, self = NO_TIMER;
    later = runAt(Clock::now() + 200ms, [&] { runs.add(99); });
    self = runAt(Clock::now() + 10ms, [&] {
        cancelTimer(later);
        cancelTimer(self);
        runs.add(1);
    });
    ASSERT_TRUE(runs.waitFor(1));
    cancelTimer(self);
    runAt(Clock::now() + 250ms, [&] { runs.add(2); });
    ASSERT_TRUE(runs.waitFor(2));
    std::lock_guard lock(runs.mutex);
    EXPECT_EQ(runs.order, (std::vector<int>{1, 2}));
}
