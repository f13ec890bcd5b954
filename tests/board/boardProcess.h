// The server tests' view of the board: a real vorlix-board process started with --port 0
// (its port read from its first line), HTTP clients for it, its child processes as /proc
// shows them, a listener on a game's event stream that waits for states and lines, and the
// file a stand-in engine logs its input to.
#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <httplib.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

using nlohmann::json;
using namespace std::chrono_literals;

// The stand-in engine's command with its arguments, for --engine NAME=COMMAND.
std::string standIn(const std::string& arguments = "");
std::string engineOption(const std::string& name, const std::string& command);
std::string vorlixEngine(); // the built pbrain-vorlix

class BoardProcess {
  public:
    explicit BoardProcess(std::vector<std::string> arguments);
    ~BoardProcess(); // SIGKILL if still running
    BoardProcess(const BoardProcess&) = delete;
    BoardProcess& operator=(const BoardProcess&) = delete;

    bool started() const { return port_ > 0; }
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    std::string hostPort() const { return "127.0.0.1:" + std::to_string(port_); }
    std::unique_ptr<httplib::Client> client() const;

    // POST with a JSON body; the answer's status and body as JSON (null when not JSON).
    std::pair<int, json> post(const std::string& path, const std::string& body) const;
    std::pair<int, json> get(const std::string& path) const;
    // A new game from `body`; its id, or "" (the test fails) when it was not 201.
    std::string newGame(const std::string& body) const;

    // Sends `signal`, waits for the exit; the exit status, or nothing on timeout.
    std::optional<int> stop(int signal, std::chrono::milliseconds timeout);
    // The processes whose parent is the board.
    std::vector<pid_t> children() const;
    // Waits until the board has no child process left.
    bool waitForNoChildren(std::chrono::milliseconds timeout) const;

  private:
    pid_t pid_ = -1;
    int port_ = -1;
    bool exited_ = false;
};

// The output of a process run to its end: exit status, standard output and error.
struct RunResult {
    int status = -1;
    std::string out, err;
};
RunResult runBoard(std::vector<std::string> arguments);

// A client of one game's event stream, from construction until destruction.
constexpr auto STREAM_OPEN_TIMEOUT = std::chrono::seconds(10);

class EventListener {
  public:
    // Opens the game's event stream and waits (up to STREAM_OPEN_TIMEOUT) for its first event.
    EventListener(int port, const std::string& gameId);
    ~EventListener();

    // The first game object (kept since the stream opened) that satisfies `want`: each state
    // event's, and after each search event the last one with that search changed.
    std::optional<json> waitForState(const std::function<bool(const json&)>& want,
                                     std::chrono::milliseconds timeout = 20s);
    // The first search event's data ({"search": "analysis", ...}) that satisfies `want`.
    std::optional<json> waitForSearch(const std::function<bool(const json&)>& want,
                                      std::chrono::milliseconds timeout = 20s);
    // The names of the events so far, in order ("state", "search", "line").
    std::vector<std::string> eventNames();
    std::optional<json> waitForLine(const std::function<bool(const json&)>& want,
                                    std::chrono::milliseconds timeout = 20s);
    bool waitForEnd(std::chrono::milliseconds timeout); // the server ended the stream

  private:
    void receive(const char* data, std::size_t size);

    httplib::Client client_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string pending_;
    std::vector<json> states_, searches_, lines_;
    std::vector<std::string> names_;
    bool ended_ = false;
};

// True when the process no longer runs (absent, or a zombie waiting for its parent).
bool processGone(pid_t pid);

// A file the stand-in logs its input to (--log=), removed at the end of the test.
class InputLog {
  public:
    InputLog();
    ~InputLog();
    InputLog(const InputLog&) = delete;
    InputLog& operator=(const InputLog&) = delete;
    const std::string& path() const { return path_; }
    std::vector<std::string> lines() const;
    bool has(const std::string& line) const;

  private:
    std::string path_;
};

// Predicates on a game object.
bool gameOver(const json& g);
std::function<bool(const json&)> movesAtLeast(std::size_t n);
