// One engine process: started through /bin/sh -c "exec COMMAND" with its standard input and
// output on pipes, a reader thread that hands the owner every line the engine writes and then
// its exit status, and the ending (END, SIGKILL after END_GRACE) with the reaping. The match
// owns one per engine side; main waits for every engine at shutdown.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

namespace board {

constexpr auto END_GRACE = std::chrono::seconds(2); // from END to SIGKILL
constexpr std::size_t MAX_LINE_BYTES = 16384;       // a longer line is handed over in pieces
constexpr int WRITE_WAIT_MS = 1000; // how long a write waits for an engine that reads nothing

class EngineProcess {
  public:
    using LineHandler = std::function<void(std::string line)>; // without the line end
    using ExitHandler = std::function<void(int waitStatus)>;   // after the last line, reaped

    // Starts `command`. The handlers run on the engine's reader thread; nothing is called
    // after onExit, which comes once the process is reaped.
    EngineProcess(const std::string& command, LineHandler onLine, ExitHandler onExit);
    ~EngineProcess(); // end(), without waiting
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    bool started() const;
    pid_t pid() const;

    // Writes `line` and a line feed; nothing happens once the engine no longer reads.
    void send(const std::string& line);
    // Sends END and closes the engine's input; SIGKILL follows after END_GRACE unless the
    // engine has exited by then. Returns at once; repeated calls do nothing.
    void end();

    struct State; // shared with the reader thread and the kill timer

  private:
    std::shared_ptr<State> state_;
};

// How a process ended, for a person: "exited with status 1", "crashed (signal 6, Aborted)".
std::string exitDescription(int waitStatus);

// Waits until every engine process started so far has been reaped, at most `timeout`;
// true when none is left.
bool waitForAllEngines(std::chrono::milliseconds timeout);

// Engine processes started and not yet reaped.
int liveEngineCount();

} // namespace board
