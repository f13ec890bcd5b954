#include "manager/engineProcess.h"

#include "manager/timers.h"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace manager {

struct EngineProcess::State {
    std::mutex mutex; // guards toEngine, ending and reaped
    pid_t pid = -1;
    int toEngine = -1;
    bool ending = false;
    bool reaped = false;
    LineHandler onLine;
    ExitHandler onExit;
};

namespace {

constexpr int SHELL_NOT_FOUND = 127;    // /bin/sh's status when the command cannot be run
constexpr int FALLBACK_FD_LIMIT = 4096; // closed one by one where close_range is missing

// Processes started and not reaped, for the shutdown.
std::mutex liveMutex;
std::condition_variable liveChanged;
int liveEngines = 0;

// Every fork happens on this one thread, which lives as long as the process: a child's
// PR_SET_PDEATHSIG fires when the thread that forked it ends, not only the process.
struct Spawner {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool started = false;
};

Spawner& spawner() {
    static Spawner* s = new Spawner; // never destroyed: its thread is detached
    return *s;
}

void runSpawner(Spawner& s) {
    std::unique_lock lock(s.mutex);
    for (;;) {
        s.wake.wait(lock, [&] { return !s.jobs.empty(); });
        std::function<void()> job = std::move(s.jobs.front());
        s.jobs.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
}

void onSpawnerThread(std::function<void()> job) {
    Spawner& s = spawner();
    std::mutex doneMutex;
    std::condition_variable doneChanged;
    bool done = false;
    {
        std::lock_guard lock(s.mutex);
        if (!s.started) {
            std::thread(runSpawner, std::ref(s)).detach();
            s.started = true;
        }
        s.jobs.push_back([&] {
            job();
            std::lock_guard doneLock(doneMutex);
            done = true;
            doneChanged.notify_one();
        });
        s.wake.notify_one();
    }
    std::unique_lock lock(doneMutex);
    doneChanged.wait(lock, [&] { return done; });
}

struct Spawned {
    pid_t pid = -1;
    int toEngine = -1;
    int fromEngine = -1;
};

// Forks and execs the shell; only async-signal-safe calls between fork and exec.
Spawned spawn(const std::string& command, const std::string& directory) {
    const std::string shellCommand = "exec " + command;
    if (!directory.empty()) {
        struct stat info;
        if (stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
    }
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return {};
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return {};
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(SHELL_NOT_FOUND);
        // Its own process group: a Ctrl-C on the board's terminal reaches the board, which
        // then ends the engine with END.
        setpgid(0, 0);
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(SHELL_NOT_FOUND);
        // Nothing else of the board's (sockets, other engines' pipes) reaches the engine.
        if (syscall(SYS_close_range, 3U, ~0U, 0U) != 0)
            for (int fd = 3; fd < FALLBACK_FD_LIMIT; ++fd) close(fd);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        execl("/bin/sh", "sh", "-c", shellCommand.c_str(), static_cast<char*>(nullptr));
        _exit(SHELL_NOT_FOUND);
    }
    close(in[0]);
    close(out[1]);
    if (pid < 0) {
        close(in[1]);
        close(out[0]);
        return {};
    }
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    return {pid, in[1], out[0]};
}

// Reads the engine's output until it ends or, where pidfd_open exists, until the engine has
// exited and its last words are read: a child of the engine may hold the pipe open for long.
void readOutput(EngineProcess::State& st, int fromEngine) {
    LineSplitter lines;
    // A flood of words is dropped beyond the kept rate (and counted) rather than read
    // slowly: the engine never waits on the board, and its answer is seen at once.
    double tokens = KEPT_LINE_BURST;
    auto refilled = Clock::now();
    std::size_t dropped = 0;
    LineReader reader;
    const auto emit = [&](std::string line) {
        const auto now = Clock::now();
        tokens = std::min(KEPT_LINE_BURST,
                          tokens + std::chrono::duration<double>(now - refilled).count() *
                                       KEPT_LINES_PER_SECOND);
        refilled = now;
        // Every line is read, so that a block of INFO lines is whole even when some are dropped.
        LineValue value = reader.read(line);
        const LineKind kind = value.kind;
        bool words =
            kind == LineKind::message || kind == LineKind::notice || kind == LineKind::error;
        // What says something lasting (a report, the best move, a lost move, the end of an
        // iteration) is never dropped; the root moves searched (POS, DONE) may be.
        if (value.report) words = false;
        if (value.realtime)
            words = value.realtime->kind == RealtimeKind::pos ||
                    value.realtime->kind == RealtimeKind::done;
        if (words && tokens < 1) {
            ++dropped;
            return;
        }
        tokens = std::max(0.0, tokens - 1);
        st.onLine(std::move(line), std::move(value), dropped);
        dropped = 0;
    };
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, st.pid, 0));
    char buffer[READ_BYTES];
    bool exited = false;
    for (;;) {
        pollfd fds[2] = {{fromEngine, POLLIN, 0}, {pidfd, POLLIN, 0}};
        if (poll(fds, pidfd >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents) {
            const ssize_t n = read(fromEngine, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            lines.feed({buffer, static_cast<std::size_t>(n)}, emit);
            // While words are being dropped, a short pause lets the pipe fill, so that the flood
            // is read in large pieces instead of one system call a line.
            if (dropped > 0) std::this_thread::sleep_for(FLOOD_READ_PAUSE);
        } else if (pidfd >= 0 && fds[1].revents) {
            exited = true;
            break;
        }
    }
    if (exited) {
        fcntl(fromEngine, F_SETFL, O_NONBLOCK);
        std::size_t drained = 0;
        ssize_t n;
        while (drained < MAX_DRAIN_BYTES && (n = read(fromEngine, buffer, sizeof buffer)) > 0) {
            drained += static_cast<std::size_t>(n);
            lines.feed({buffer, static_cast<std::size_t>(n)}, emit);
        }
    }
    lines.finish(emit);
    if (pidfd >= 0) close(pidfd);
    close(fromEngine);
}

void readLines(std::shared_ptr<EngineProcess::State> st, int fromEngine) {
    readOutput(*st, fromEngine);
    // Wait without reaping first: while the engine is a zombie its pid and process group
    // cannot be reused, so the kills below and after END never meet another process.
    siginfo_t info;
    while (waitid(P_PID, static_cast<id_t>(st->pid), &info, WEXITED | WNOWAIT) != 0 &&
           errno == EINTR) {
    }
    kill(-st->pid, SIGKILL); // what the engine started in its group ends with it
    int status = 0;
    {
        std::lock_guard lock(st->mutex);
        while (waitpid(st->pid, &status, 0) < 0 && errno == EINTR) {
        }
        st->reaped = true;
        if (st->toEngine >= 0) close(st->toEngine);
        st->toEngine = -1;
    }
    st->onExit(status);
    st->onLine = nullptr;
    st->onExit = nullptr;
    std::lock_guard lock(liveMutex);
    --liveEngines;
    liveChanged.notify_all();
}

// Writes all of `bytes` to the non-blocking pipe, waiting a little for an engine that is
// slow to read; a broken pipe (the engine is gone) is ignored.
void writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, WRITE_WAIT_MS) <= 0) return;
        } else {
            return;
        }
    }
}

} // namespace

EngineProcess::EngineProcess(const std::string& command, LineHandler onLine, ExitHandler onExit,
                             const std::string& workingDirectory)
    : state_(std::make_shared<State>()) {
    state_->onLine = std::move(onLine);
    state_->onExit = std::move(onExit);
    Spawned s;
    onSpawnerThread([&] { s = spawn(command, workingDirectory); });
    if (s.pid < 0) return;
    state_->pid = s.pid;
    state_->toEngine = s.toEngine;
    {
        std::lock_guard lock(liveMutex);
        ++liveEngines;
    }
    std::thread(readLines, state_, s.fromEngine).detach();
}

EngineProcess::~EngineProcess() {
    end();
}

bool EngineProcess::started() const {
    return state_->pid > 0;
}

void EngineProcess::send(const std::string& line) {
    std::lock_guard lock(state_->mutex);
    if (state_->toEngine < 0) return;
    writeAll(state_->toEngine, line + "\n");
}

void EngineProcess::end() {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->pid < 0 || state_->ending) return;
        state_->ending = true;
        if (state_->toEngine >= 0) {
            writeAll(state_->toEngine, "END\n");
            close(state_->toEngine);
            state_->toEngine = -1;
        }
    }
    runAt(Clock::now() + END_GRACE, [st = state_] {
        std::lock_guard lock(st->mutex);
        if (!st->reaped) ::kill(-st->pid, SIGKILL); // the engine and its group
    });
}

void EngineProcess::kill() {
    std::lock_guard lock(state_->mutex);
    if (state_->pid < 0 || state_->reaped) return;
    state_->ending = true;
    if (state_->toEngine >= 0) close(state_->toEngine);
    state_->toEngine = -1;
    ::kill(-state_->pid, SIGKILL);
}

void LineSplitter::feed(std::string_view data, const std::function<void(std::string)>& emit) {
    while (!data.empty()) {
        const std::size_t end = data.find('\n');
        const std::string_view piece = data.substr(0, end);
        if (!discarding_) {
            pending_.append(
                piece.substr(0, std::min(piece.size(), MAX_LINE_BYTES + 1 - pending_.size())));
            if (pending_.size() > MAX_LINE_BYTES) {
                pending_.resize(MAX_LINE_BYTES);
                emit(pending_ + CUT_MARK);
                pending_.clear();
                discarding_ = true;
            }
        }
        if (end == std::string_view::npos) return;
        if (!discarding_) {
            if (!pending_.empty() && pending_.back() == '\r') pending_.pop_back();
            emit(std::move(pending_));
        }
        pending_.clear();
        discarding_ = false;
        data.remove_prefix(end + 1);
    }
}

void LineSplitter::finish(const std::function<void(std::string)>& emit) {
    if (!discarding_ && !pending_.empty()) emit(std::move(pending_));
    pending_.clear();
    discarding_ = false;
}

std::string exitDescription(int waitStatus) {
    if (WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == SHELL_NOT_FOUND)
        return "could not be started (the shell's status 127: command not found)";
    if (WIFEXITED(waitStatus))
        return "exited with status " + std::to_string(WEXITSTATUS(waitStatus));
    if (WIFSIGNALED(waitStatus)) {
        const int sig = WTERMSIG(waitStatus);
        const char* name = sigdescr_np(sig);
        return "crashed (signal " + std::to_string(sig) + (name ? std::string(", ") + name : "") +
               ")";
    }
    return "stopped";
}

bool commandNotFound(int waitStatus) {
    return WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == SHELL_NOT_FOUND;
}

bool waitForAllEngines(std::chrono::milliseconds timeout) {
    std::unique_lock lock(liveMutex);
    return liveChanged.wait_for(lock, timeout, [] { return liveEngines == 0; });
}

} // namespace manager
