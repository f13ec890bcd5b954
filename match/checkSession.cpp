/*
 * Runs one engine process at a time and lets the check read its output with deadlines. The process
 * callbacks put lines and the exit status into an Inbox under its mutex, and next(), drain() and
 * waitExit() read them from there. A received line enters the exchange log when it is taken out,
 * so the log shows the order in which the check saw things, not when they arrived.
 */
#include "match/checkSession.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace match {

namespace {

constexpr auto REAP_WAIT = std::chrono::seconds(5); // after SIGKILL, for the reader to reap

} // namespace

struct CheckSession::Inbox {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<ReceivedLine> lines;
    bool exited = false;
    int status = 0;
};

CheckSession::CheckSession(std::string command, std::string dir)
    : command_(std::move(command)), dir_(std::move(dir)) {}

CheckSession::~CheckSession() {
    kill();
}

bool CheckSession::launch() {
    kill();
    inbox_ = std::make_shared<Inbox>();
    // Both callbacks share ownership of this launch's Inbox, so a late call still finds it alive
    // and cannot write into that of a later launch.
    auto onLine = [inbox = inbox_](std::string line, manager::LineValue, std::size_t) {
        std::lock_guard lock(inbox->mutex);
        inbox->lines.push_back({std::move(line), Clock::now()});
        inbox->changed.notify_all();
    };
    auto onExit = [inbox = inbox_](int status) {
        std::lock_guard lock(inbox->mutex);
        inbox->exited = true;
        inbox->status = status;
        inbox->changed.notify_all();
    };
    process_ = std::make_unique<manager::EngineProcess>(command_, onLine, onExit, dir_);
    if (process_->started()) return true;
    process_.reset();
    inbox_.reset();
    return false;
}

bool CheckSession::running() const {
    if (!process_) return false;
    std::lock_guard lock(inbox_->mutex);
    return !inbox_->exited;
}

bool CheckSession::exited() const {
    if (!inbox_) return false;
    std::lock_guard lock(inbox_->mutex);
    return inbox_->exited;
}

int CheckSession::exitStatus() const {
    if (!inbox_) return 0;
    std::lock_guard lock(inbox_->mutex);
    return inbox_->status;
}

void CheckSession::send(const std::string& line) {
    exchange_.push_back("> " + line);
    if (process_) process_->send(line);
}

std::optional<ReceivedLine> CheckSession::next(Clock::time_point deadline) {
    if (!inbox_) return std::nullopt;
    std::unique_lock lock(inbox_->mutex);
    inbox_->changed.wait_until(lock, deadline,
                               [&] { return !inbox_->lines.empty() || inbox_->exited; });
    // Lines queued before an exit are still handed out after it; nothing comes back only when the
    // queue is empty, by timeout or by exit.
    if (inbox_->lines.empty()) return std::nullopt;
    ReceivedLine line = std::move(inbox_->lines.front());
    inbox_->lines.pop_front();
    exchange_.push_back("< " + line.text);
    return line;
}

void CheckSession::drain() {
    if (!inbox_) return;
    std::lock_guard lock(inbox_->mutex);
    for (const ReceivedLine& line : inbox_->lines) exchange_.push_back("< " + line.text);
    inbox_->lines.clear();
}

bool CheckSession::waitExit(Clock::time_point deadline) {
    if (!inbox_) return true;
    std::unique_lock lock(inbox_->mutex);
    return inbox_->changed.wait_until(lock, deadline, [&] { return inbox_->exited; });
}

void CheckSession::kill() {
    if (!process_) return;
    process_->kill();
    waitExit(Clock::now() + REAP_WAIT);
    // inbox_ stays, so exited(), exitStatus() and unread lines remain available until the next
    // launch.
    process_.reset();
}

} // namespace match
