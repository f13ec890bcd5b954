#include "manager/timers.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace manager {

namespace {

struct TimerQueue {
    std::mutex mutex;
    std::condition_variable wake;
    std::multimap<Clock::time_point, std::function<void()>> due;
    bool started = false;
};

// Never destroyed: the detached thread may still wait on it while the process exits.
TimerQueue& timerQueue() {
    static TimerQueue* queue = new TimerQueue;
    return *queue;
}

void runTimers(TimerQueue& q) {
    std::unique_lock lock(q.mutex);
    for (;;) {
        if (q.due.empty()) {
            q.wake.wait(lock);
            continue;
        }
        auto first = q.due.begin();
        if (first->first > Clock::now()) {
            q.wake.wait_until(lock, first->first);
            continue;
        }
        std::function<void()> fn = std::move(first->second);
        q.due.erase(first);
        lock.unlock();
        fn();
        lock.lock();
    }
}

} // namespace

void runAt(Clock::time_point when, std::function<void()> fn) {
    TimerQueue& q = timerQueue();
    std::lock_guard lock(q.mutex);
    if (!q.started) {
        std::thread(runTimers, std::ref(q)).detach();
        q.started = true;
    }
    q.due.emplace(when, std::move(fn));
    q.wake.notify_one();
}

} // namespace manager
