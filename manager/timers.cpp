#include "manager/timers.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace manager {

namespace {

using Due = std::multimap<Clock::time_point, std::pair<TimerId, std::function<void()>>>;

struct TimerQueue {
    std::mutex mutex;
    std::condition_variable wake;
    Due due;
    std::unordered_map<TimerId, Due::iterator> pending; // the calls not yet taken, by id
    TimerId last = NO_TIMER;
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
            // A copy: the call may be cancelled, and its node freed, while the thread waits.
            const Clock::time_point when = first->first;
            q.wake.wait_until(lock, when);
            continue;
        }
        std::function<void()> fn = std::move(first->second.second);
        q.pending.erase(first->second.first);
        q.due.erase(first);
        lock.unlock();
        fn();
        fn = nullptr; // what the call holds is let go outside the queue's lock
        lock.lock();
    }
}

} // namespace

TimerId runAt(Clock::time_point when, std::function<void()> fn) {
    TimerQueue& q = timerQueue();
    std::lock_guard lock(q.mutex);
    if (!q.started) {
        std::thread(runTimers, std::ref(q)).detach();
        q.started = true;
    }
    const TimerId id = ++q.last;
    const bool first = q.due.empty() || when < q.due.begin()->first;
    q.pending.emplace(id, q.due.emplace(when, std::pair{id, std::move(fn)}));
    // The thread waits for the first call only; a later one does not need to wake it.
    if (first) q.wake.notify_one();
    return id;
}

void cancelTimer(TimerId id) {
    if (id == NO_TIMER) return;
    TimerQueue& q = timerQueue();
    std::function<void()> dropped; // destroyed after the lock: it may hold the last owner
    std::lock_guard lock(q.mutex);
    const auto it = q.pending.find(id);
    if (it == q.pending.end()) return;
    dropped = std::move(it->second->second.second);
    q.due.erase(it->second);
    q.pending.erase(it);
}

std::size_t pendingTimers() {
    TimerQueue& q = timerQueue();
    std::lock_guard lock(q.mutex);
    return q.pending.size();
}

} // namespace manager
