// An engine process that a side keeps from game to game: the game that holds it now gets its
// lines and its exit; between games nobody does, and the next game starts it again with START
// when it is still alive. The game driver creates and hands them on; a runner keeps them.
#pragma once
#include "manager/engineProcess.h"

#include <memory>
#include <mutex>
#include <string>

namespace manager {

class EnginePlayer {
  public:
    using LineHandler = EngineProcess::LineHandler;
    using ExitHandler = EngineProcess::ExitHandler;

    // Starts `command` in `workingDirectory` with the handlers of the game that holds it.
    EnginePlayer(std::string command, std::string workingDirectory, LineHandler onLine,
                 ExitHandler onExit);
    // Dropped, it gets END (SIGKILL follows END_GRACE later); its last lines still reach the
    // game that held it.
    ~EnginePlayer() = default;
    EnginePlayer(const EnginePlayer&) = delete;
    EnginePlayer& operator=(const EnginePlayer&) = delete;

    bool started() const { return process_->started(); }
    bool alive() const; // started, and not exited
    const std::string& command() const { return command_; }
    const std::string& workingDirectory() const { return workingDirectory_; }

    // The handlers of the game that holds it from now on; false (and nothing set) when the
    // process has exited already. Lines that come while no game holds it are dropped.
    bool attach(LineHandler onLine, ExitHandler onExit);
    void detach();

    void send(const std::string& line) { process_->send(line); }
    void end() { process_->end(); }
    void kill() { process_->kill(); }

  private:
    struct Sink {
        std::mutex mutex; // guards the handlers and exited
        LineHandler onLine;
        ExitHandler onExit;
        bool exited = false;
    };
    std::string command_, workingDirectory_;
    std::shared_ptr<Sink> sink_;
    std::unique_ptr<EngineProcess> process_;
};

} // namespace manager
