/*
 * Starts the board as a child process, sends it HTTP requests, follows a game's event stream and
 * looks up processes in /proc. BoardProcess learns the port from the child's first output line and
 * needs it for each request, while runBoard collects both output streams until they close.
 * EventListener fills its vectors on its own thread under one mutex; the waiting calls scan them
 * from the start, so an event that arrived before the call still counts.
 */
#include "boardProcess.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A pid of -1 means nothing was started. The descriptors are the pipes' read ends, which the
// receiver must close; err stays -1 when not captured.
struct Child {
    pid_t pid = -1;
    int out = -1, err = -1;
};

// With `captureErr` false the board writes its standard error (and the sanitizers' reports)
// to the test's.
Child startBoard(const std::vector<std::string>& arguments, bool captureErr) {
    int out[2], err[2] = {-1, -1};
    // Close-on-exec drops the original pipe ends in the board, while the copies dup2 makes stay
    // open because they don't inherit the flag.
    if (pipe2(out, O_CLOEXEC) != 0 || (captureErr && pipe2(err, O_CLOEXEC) != 0)) return {};
    std::vector<char*> argv;
    std::string program = VORLIX_BOARD;
    argv.push_back(program.data());
    // argv points into these strings, so they must stay alive and unchanged until execv. They are
    // built before the fork because a child forked from a threaded process shouldn't allocate.
    std::vector<std::string> copies = arguments;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        if (captureErr) dup2(err[1], STDERR_FILENO);
        execv(argv[0], argv.data());
        // Reached only if execv failed; _exit skips the exit handlers and buffered output
        // inherited from the test.
        _exit(127);
    }
    // While the parent held a write end, readAll would never see the end of the output.
    close(out[1]);
    if (captureErr) close(err[1]);
    return {pid, out[0], err[0]};
}

// Takes over fd and closes it. Returns when the last holder of the write end has closed it, or on
// a read error.
std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return text;
}

} // namespace

std::string standIn(const std::string& arguments) {
    return std::string(STAND_IN_ENGINE) + (arguments.empty() ? "" : " " + arguments);
}

std::string engineOption(const std::string& name, const std::string& command) {
    // Stays a single argv element and passes no shell here, so blanks in the command need no
    // quoting.
    return "--engine=" + name + "=" + command;
}

std::string vorlixEngine() {
    return PBRAIN_VORLIX;
}

BoardProcess::BoardProcess(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--port", "0"});
    const Child c = startBoard(arguments, false);
    pid_ = c.pid;
    if (pid_ < 0) return;
    // The first line: "Vorlix board on http://127.0.0.1:PORT".
    std::string line;
    pollfd p{c.out, POLLIN, 0};
    // The line may come in pieces. The 10 s limit applies to each wait, not to the whole line.
    while (line.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
        char buffer[256];
        const ssize_t n = read(c.out, buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, static_cast<std::size_t>(n));
    }
    close(c.out);
    const std::string prefix = "Vorlix board on http://127.0.0.1:";
    // atoi stops at the line end, so "...127.0.0.1:40123\n" gives 40123. Without the prefix port_
    // stays -1 and started() is false.
    if (line.starts_with(prefix)) port_ = std::atoi(line.c_str() + prefix.size());
}

BoardProcess::~BoardProcess() {
    // Once stop() has reaped the child, its pid may belong to another process and must not be
    // signalled.
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

std::unique_ptr<httplib::Client> BoardProcess::client() const {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", port_);
    c->set_read_timeout(30, 0);
    c->set_tcp_nodelay(true); // a body written apart from its headers goes out at once
    return c;
}

// Status -1 means no HTTP answer came. A body that isn't JSON parses to a discarded value instead
// of throwing, and is_object() is false for it.
static std::pair<int, json> outcome(const httplib::Result& r) {
    if (!r) return {-1, nullptr};
    return {r->status, json::parse(r->body, nullptr, false)};
}

std::pair<int, json> BoardProcess::post(const std::string& path, const std::string& body) const {
    return outcome(client()->Post(path.c_str(), body, "application/json"));
}

std::pair<int, json> BoardProcess::get(const std::string& path) const {
    return outcome(client()->Get(path.c_str()));
}

std::string BoardProcess::newGame(const std::string& body) const {
    const auto [status, game] = post("/api/games", body);
    // EXPECT, not ASSERT, since ASSERT can't be used in a function that returns a value.
    EXPECT_EQ(status, 201) << game.dump();
    if (status != 201 || !game.is_object()) return "";
    return game["id"].get<std::string>();
}

// Returns the raw wait status, to be taken apart with WIFEXITED and the like. After a timeout
// exited_ stays false, so a further stop() or the destructor can still end the process.
std::optional<int> BoardProcess::stop(int signal, std::chrono::milliseconds timeout) {
    if (pid_ < 0 || exited_) return std::nullopt;
    kill(pid_, signal);
    const auto until = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    // No event to wait on for a child's exit without SIGCHLD handling: check every 10 ms.
    while (std::chrono::steady_clock::now() < until) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            return status;
        }
        std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
}

// The text of a /proc file, empty when the process has gone meanwhile.
static std::string procText(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    std::string text;
    char buffer[1024];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return text;
}

// Finds direct children only, including zombies the board has not yet reaped.
std::vector<pid_t> BoardProcess::children() const {
    std::vector<pid_t> found;
    const std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
    if (!proc) return found;
    while (dirent* e = readdir(proc.get())) {
        // Names that aren't numbers, such as "self", give 0 and are skipped.
        const pid_t pid = std::atoi(e->d_name);
        if (pid <= 0) continue;
        const std::string text = procText("/proc/" + std::string(e->d_name) + "/stat");
        // pid (comm) state ppid ...; comm may hold blanks, so read after the last ')'.
        const std::size_t close = text.rfind(')');
        if (close == std::string::npos) continue;
        // For "412 (a (b) c) S 400 ..." the rest is " S 400 ...", so state is "S" and ppid 400.
        std::istringstream rest(text.substr(close + 1));
        std::string state;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == pid_) found.push_back(pid);
    }
    return found;
}

bool processGone(pid_t pid) {
    const std::string text = procText("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = text.rfind(')');
    // Two past the ')' is the state letter: "412 (x) Z 1" gives "Z".
    return close == std::string::npos || text.substr(close + 2, 1) == "Z";
}

bool BoardProcess::waitForNoChildren(std::chrono::milliseconds timeout) const {
    const auto until = std::chrono::steady_clock::now() + timeout;
    // Checked before the deadline, so even a zero timeout gets one look.
    while (!children().empty()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

RunResult runBoard(std::vector<std::string> arguments) {
    const Child c = startBoard(arguments, true);
    RunResult r;
    // A board that should have exited at once but serves instead is killed after 10 s.
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        // The wait yields false only if finished is still unset after 10 s. The kill also closes
        // the board's pipe ends, which lets the reads below finish.
        if (!done.wait_for(lock, 10s, [&] { return finished; })) kill(c.pid, SIGKILL);
    });
    std::string err;
    // Both pipes are drained at once; read one after the other, a board that filled the second
    // would block and never close the first.
    std::thread errReader([&] { err = readAll(c.err); });
    r.out = readAll(c.out);
    errReader.join();
    r.err = err;
    waitpid(c.pid, &r.status, 0);
    {
        // Set under the mutex, so the change can't slip in between the watchdog's check and its
        // sleep and lose the wake-up.
        std::lock_guard lock(mutex);
        finished = true;
    }
    done.notify_one();
    watchdog.join();
    return r;
}

EventListener::EventListener(int port, const std::string& gameId) : client_("127.0.0.1", port) {
    client_.set_read_timeout(60, 0);
    // The path is captured by value because the thread can outlive gameId. Get blocks for as long
    // as the stream lasts, and 60 s without data also ends it.
    thread_ = std::thread([this, path = "/api/games/" + gameId + "/events"] {
        client_.Get(path.c_str(), [this](const char* data, std::size_t size) {
            receive(data, size);
            return true;
        });
        // Runs however Get ended, a refused connection included, so waiters don't sit out their
        // full timeout.
        std::lock_guard lock(mutex_);
        ended_ = true;
        changed_.notify_all();
    });
    // The stream sends the state first: once it is in, every later line and change reaches
    // this listener, however soon the test makes them.
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, STREAM_OPEN_TIMEOUT, [this] { return !names_.empty() || ended_; });
}

EventListener::~EventListener() {
    // Makes the blocked Get return; the join must follow before the members the thread uses are
    // destroyed.
    client_.stop();
    thread_.join();
}

// A chunk may hold part of an event or several. From "event: line\ndata: {}\n\nev" one event is
// taken and "ev" stays in pending_ for the next call.
void EventListener::receive(const char* data, std::size_t size) {
    std::lock_guard lock(mutex_);
    pending_.append(data, size);
    std::size_t end;
    while ((end = pending_.find("\n\n")) != std::string::npos) {
        const std::string event = pending_.substr(0, end);
        pending_.erase(0, end + 2);
        std::string name, payload;
        std::istringstream lines(event);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.starts_with("event: ")) name = line.substr(7);
            if (line.starts_with("data: ")) payload += line.substr(6);
        }
        json value = json::parse(payload, nullptr, false);
        names_.push_back(name);
        if (name == "state") states_.push_back(std::move(value));
        if (name == "line") lines_.push_back(std::move(value));
        // Overlays the search on a copy of the latest state: {"search": "black", "depth": 3} sets
        // live.black to {"depth": 3}, while "analysis" would set the top-level key analysis. The
        // result is appended as a state, so later searches build on it. searches_ keeps the data
        // with its "search" key.
        if (name == "search" && value.is_object() && !states_.empty()) {
            json game = states_.back();
            json search = value;
            const std::string which = search["search"];
            search.erase("search");
            if (which == "black" || which == "white")
                game["live"][which] = search;
            else
                game[which] = search;
            states_.push_back(std::move(game));
            searches_.push_back(std::move(value));
        }
    }
    changed_.notify_all();
}

// Returns a copy, which stays valid after the lock is released and the vector grows.
static std::optional<json> firstMatching(const std::vector<json>& events,
                                         const std::function<bool(const json&)>& want) {
    for (const json& e : events)
        if (want(e)) return e;
    return std::nullopt;
}

std::optional<json> EventListener::waitForState(const std::function<bool(const json&)>& want,
                                                std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    std::optional<json> found;
    // `want` runs with mutex_ held, so it must not call this listener's methods.
    changed_.wait_for(lock, timeout,
                      [&] { return (found = firstMatching(states_, want)) || ended_; });
    if (!found) found = firstMatching(states_, want);
    return found;
}

std::optional<json> EventListener::waitForSearch(const std::function<bool(const json&)>& want,
                                                 std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    std::optional<json> found;
    changed_.wait_for(lock, timeout,
                      [&] { return (found = firstMatching(searches_, want)) || ended_; });
    if (!found) found = firstMatching(searches_, want);
    return found;
}

std::vector<std::string> EventListener::eventNames() {
    std::lock_guard lock(mutex_);
    return names_;
}

std::optional<json> EventListener::waitForLine(const std::function<bool(const json&)>& want,
                                               std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    std::optional<json> found;
    changed_.wait_for(lock, timeout,
                      [&] { return (found = firstMatching(lines_, want)) || ended_; });
    if (!found) found = firstMatching(lines_, want);
    return found;
}

bool EventListener::waitForEnd(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return ended_; });
}

InputLog::InputLog() {
    // A writable array, since mkstemp puts the chosen name in place of the X's.
    char name[] = "/tmp/vorlix-board-log-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    path_ = name;
}

InputLog::~InputLog() {
    std::remove(path_.c_str());
}

std::vector<std::string> InputLog::lines() const {
    // Opened anew each time, so a call sees what has been written so far.
    std::ifstream in(path_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool InputLog::has(const std::string& line) const {
    const auto all = lines();
    // Compares whole lines; a prefix doesn't match.
    return std::find(all.begin(), all.end(), line) != all.end();
}

bool gameOver(const json& g) {
    return g.is_object() && g["status"] == "over";
}

std::function<bool(const json&)> movesAtLeast(std::size_t n) {
    // n is captured by value, so the predicate may outlive this call.
    return [n](const json& g) { return g.is_object() && g["moves"].size() >= n; };
}
