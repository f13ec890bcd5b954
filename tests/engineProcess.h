// The protocol tests' view of the engine: the real executable started as a
// child process with its standard input and output on pipes, driven line by
// line as a tournament manager drives it.
#pragma once
#include <optional>
#include <string>
#include <sys/types.h>

class EngineProcess {
  public:
    // Starts `path` with no arguments; the engine inherits nothing else.
    explicit EngineProcess(const std::string& path);
    ~EngineProcess(); // kills the engine if it is still running
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    bool started() const { return pid_ > 0; }

    // Writes `line` and a line feed. False if the engine no longer reads.
    bool send(const std::string& line);
    // Writes bytes exactly as given.
    bool sendRaw(const std::string& bytes);
    // Closes the engine's standard input (end of input).
    void closeInput();

    // The next reply line without its line feed, or nothing if none came
    // within `timeoutMs` or the engine closed its output.
    std::optional<std::string> readLine(int timeoutMs = 5000);
    // The next line that is not a MESSAGE line; MESSAGE lines read on the
    // way are appended to `messages` if given.
    std::optional<std::string> readReply(int timeoutMs = 5000, std::string* messages = nullptr);

    // True if the engine writes nothing within `timeoutMs`.
    bool silentFor(int timeoutMs);

    // Kills the engine at once and reaps it (for tests that need no more replies).
    void terminate();

    // Waits for the engine to exit and gives its exit status, or nothing if
    // it did not exit normally within `timeoutMs`.
    std::optional<int> waitExit(int timeoutMs = 5000);

  private:
    pid_t pid_ = -1;
    int toEngine_ = -1;
    int fromEngine_ = -1;
    std::string pending_; // bytes read past the last returned line
    bool reaped_ = false;
    int status_ = 0;
};
