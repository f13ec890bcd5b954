// One engine process: started through /bin/sh -c "exec COMMAND" (in its working directory)
// with its standard input and output on pipes, a reader thread that hands the owner every line
// the engine writes and then its exit status, and the ending (END, SIGKILL after END_GRACE)
// with the reaping. A game owns one per engine side; the front end waits for every engine at
// shutdown, and ignores SIGPIPE so that a write to an engine that is gone fails instead.
#pragma once
#include "manager/engineLine.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace manager {

constexpr auto END_GRACE = std::chrono::seconds(2); // from END to SIGKILL
constexpr std::size_t MAX_LINE_BYTES = 1024;        // a longer line is cut here, the rest dropped
constexpr const char* CUT_MARK = "...";             // ends a line that was cut
constexpr std::size_t MAX_DRAIN_BYTES = 1 << 20;    // read after the engine exited, at most
// Lines kept from one engine: a burst, then so many a second. Beyond that its MESSAGE, DEBUG and
// ERROR lines are counted and dropped, never its answers, and nothing blocks the engine.
constexpr double KEPT_LINE_BURST = 5000;
constexpr double KEPT_LINES_PER_SECOND = 1000;
constexpr auto FLOOD_READ_PAUSE = std::chrono::milliseconds(1); // between reads of a flood
constexpr std::size_t READ_BYTES = 65536;                       // a pipe's whole buffer
constexpr int WRITE_WAIT_MS = 1000; // how long a write waits for an engine that reads nothing

class EngineProcess {
  public:
    // A line without its line end, what it says, and how many lines were dropped just before it.
    using LineHandler =
        std::function<void(std::string line, LineValue value, std::size_t droppedBefore)>;
    using ExitHandler = std::function<void(int waitStatus)>; // after the last line, reaped

    // Starts `command` in `workingDirectory` ("": the manager's own). The handlers run on the
    // engine's reader thread; nothing is called after onExit, which comes once the process is
    // reaped. A working directory that is not one starts nothing.
    EngineProcess(const std::string& command, LineHandler onLine, ExitHandler onExit,
                  const std::string& workingDirectory = "");
    ~EngineProcess(); // end(), without waiting
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    bool started() const;

    // Writes `line` and a line feed; nothing happens once the engine no longer reads.
    void send(const std::string& line);
    // Sends END and closes the engine's input; SIGKILL follows after END_GRACE unless the
    // engine has exited by then. Returns at once; repeated calls do nothing.
    void end();
    // Ends the engine and its process group now with SIGKILL, for an engine that stopped
    // answering; the exit is reported as for any other.
    void kill();

    struct State; // shared with the reader thread and the kill timer

  private:
    std::shared_ptr<State> state_;
};

// Cuts an engine's output into lines, without their CR LF or LF; a line longer than
// MAX_LINE_BYTES is handed over once, cut and marked, and the rest of it dropped.
class LineSplitter {
  public:
    void feed(std::string_view data, const std::function<void(std::string)>& emit);
    void finish(const std::function<void(std::string)>& emit); // a last line without LF

  private:
    std::string pending_;
    bool discarding_ = false;
};

// How a process ended, for a person: "exited with status 1", "crashed (signal 6, Aborted)".
std::string exitDescription(int waitStatus);

// Whether the shell could not run the command (its status 127).
bool commandNotFound(int waitStatus);

// Waits until every engine process started so far has been reaped, at most `timeout`;
// true when none is left.
bool waitForAllEngines(std::chrono::milliseconds timeout);

} // namespace manager
