// The engine under the protocol check: one process at a time, the lines it writes queued with
// the time each arrived, and the exchange of the current item (lines sent and received) for
// the report of a failure. The check's items drive it; it owns the process and its queue.
#pragma once
#include "manager/engineProcess.h"
#include "manager/timers.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace match {

using manager::Clock;

struct ReceivedLine {
    std::string text;
    Clock::time_point at; // when the reader thread had it
};

class CheckSession {
  public:
    // `command` run in the folder `dir` ("" for the current one).
    CheckSession(std::string command, std::string dir);
    ~CheckSession(); // kills a process still running and waits for it
    CheckSession(const CheckSession&) = delete;
    CheckSession& operator=(const CheckSession&) = delete;

    // Starts a new process, after ending the one before; false when none could be forked.
    bool launch();
    bool running() const; // a process was launched and has not exited
    bool exited() const;  // the process launched last has exited (and is reaped)
    int exitStatus() const;

    // Writes `line` (the line feed is added) and records it as "> line".
    void send(const std::string& line);
    // The next line the engine wrote, recorded as "< line", or nothing when none came by
    // `deadline` or the engine exited before writing one.
    std::optional<ReceivedLine> next(Clock::time_point deadline);
    // Records the lines already waiting, without waiting for more.
    void drain();
    // Waits until the process has exited, at most until `deadline`; true when it has.
    bool waitExit(Clock::time_point deadline);
    // Ends the process now with SIGKILL and waits until it is reaped.
    void kill();

    const std::vector<std::string>& exchange() const { return exchange_; }
    void clearExchange() { exchange_.clear(); }

    struct Inbox; // shared with the process's reader thread

  private:
    std::string command_, dir_;
    std::shared_ptr<Inbox> inbox_;
    std::unique_ptr<manager::EngineProcess> process_;
    std::vector<std::string> exchange_;
};

} // namespace match
