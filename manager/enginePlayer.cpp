/*
 * Keeps one engine process running while the handlers for its lines and exit are exchanged. The
 * process's callbacks and this object share a Sink, whose mutex orders attach and detach against
 * arriving lines and the exit. The callbacks hold the Sink by shared_ptr, so they can still run
 * after the player is destroyed.
 */
#include "manager/enginePlayer.h"

namespace manager {

EnginePlayer::EnginePlayer(std::string command, std::string workingDirectory, LineHandler onLine,
                           ExitHandler onExit)
    : command_(std::move(command)), workingDirectory_(std::move(workingDirectory)),
      sink_(std::make_shared<Sink>()) {
    sink_->onLine = std::move(onLine);
    sink_->onExit = std::move(onExit);
    // The handlers are copied out of the sink before they run: a handler takes its game's
    // lock, under which the game may attach or detach.
    process_ = std::make_unique<EngineProcess>(
        command_,
        [sink = sink_](std::string line, LineValue value, std::size_t dropped) {
            LineHandler handler;
            {
                std::lock_guard lock(sink->mutex);
                handler = sink->onLine;
            }
            if (handler) handler(std::move(line), std::move(value), dropped);
        },
        [sink = sink_](int status) {
            ExitHandler handler;
            {
                std::lock_guard lock(sink->mutex);
                // Set under the same lock that takes the handler, so an attach either comes first
                // and its handler gets the exit, or returns false.
                sink->exited = true;
                handler = std::move(sink->onExit);
                sink->onLine = nullptr;
                sink->onExit = nullptr;
            }
            if (handler) handler(status);
        },
        workingDirectory_);
    // A process that did not start never calls the exit callback, so without this alive() would
    // stay true.
    if (!process_->started()) {
        std::lock_guard lock(sink_->mutex);
        sink_->exited = true;
    }
}

bool EnginePlayer::alive() const {
    std::lock_guard lock(sink_->mutex);
    return !sink_->exited;
}

bool EnginePlayer::attach(LineHandler onLine, ExitHandler onExit) {
    std::lock_guard lock(sink_->mutex);
    if (sink_->exited) return false;
    sink_->onLine = std::move(onLine);
    sink_->onExit = std::move(onExit);
    return true;
}

// A handler already copied out may still run after this returns.
void EnginePlayer::detach() {
    std::lock_guard lock(sink_->mutex);
    sink_->onLine = nullptr;
    sink_->onExit = nullptr;
}

} // namespace manager
