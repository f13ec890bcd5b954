/*
 * Starts an engine command through the shell and links it to the board by two pipes. The
 * constructor has the child forked on the spawner thread, counts it as live, then starts a
 * detached reader thread, which passes output to onLine until end of file, reaps the process and
 * calls onExit. Callers write through send and end, which share the input descriptor with the
 * reader under the state's mutex. The state is held by shared pointer, so the reader and the kill
 * timer can outlast the EngineProcess object.
 */
#include "board/engineProcess.h"

#include "board/timers.h"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace board {

struct EngineProcess::State {
    std::mutex mutex; // guards toEngine, ending and reaped
    pid_t pid = -1;
    int toEngine = -1;
    bool ending = false;
    bool reaped = false;
    // The handlers need no lock: the constructor sets them before the reader thread starts, and
    // from then on only that thread touches them.
    LineHandler onLine;
    ExitHandler onExit;
};

namespace {

constexpr int SHELL_NOT_FOUND = 127; // /bin/sh's status when the command cannot be run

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
        // The job runs unlocked so that other threads can queue theirs meanwhile. A job must not
        // call onSpawnerThread itself, as it would wait for the thread it is running on.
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
            // Notified while doneMutex is held, because the condition variable lives on the
            // caller's stack: the caller cannot wake, return and destroy it before this call is
            // over.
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
Spawned spawn(const std::string& command) {
    const std::string shellCommand = "exec " + command;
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
        // If the parent died before prctl took effect, no death signal will come; the changed
        // parent pid shows it.
        if (getppid() != parent) _exit(127);
        // Its own process group: a Ctrl-C on the board's terminal reaches the board, which
        // then ends the engine with END.
        setpgid(0, 0);
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        // The range starts at 3, so the copies dup2 just made on 0 and 1 survive, as does the
        // inherited standard error.
        syscall(SYS_close_range, 3U, ~0U, 0U);
        // A blocked-signal mask passes through fork and exec, so the engine would otherwise start
        // with the spawner thread's.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        execl("/bin/sh", "sh", "-c", shellCommand.c_str(), static_cast<char*>(nullptr));
        _exit(127);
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

void readLines(std::shared_ptr<EngineProcess::State> st, int fromEngine) {
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fromEngine, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(n));
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = pending.find('\n', start);
            if (end == std::string::npos) break;
            std::size_t length = end - start;
            // "ab\r\ncd" gives the line "ab" and leaves "cd" pending for the next read. The length
            // test keeps a blank line from looking at the byte before its own start.
            if (length > 0 && pending[end - 1] == '\r') --length;
            st->onLine(pending.substr(start, length));
            start = end + 1;
        }
        pending.erase(0, start);
        // Only an unfinished line is left here, so this bounds the memory used by an engine that
        // never writes a line feed.
        if (pending.size() >= MAX_LINE_BYTES) {
            st->onLine(pending);
            pending.clear();
        }
    }
    if (!pending.empty()) st->onLine(pending);
    close(fromEngine);

    // Wait without reaping first, so that the kill after END never meets a reused pid.
    siginfo_t info;
    while (waitid(P_PID, static_cast<id_t>(st->pid), &info, WEXITED | WNOWAIT) != 0 &&
           errno == EINTR) {
    }
    int status = 0;
    {
        // The process has already exited, so waitpid returns at once and the lock is held only
        // briefly. Reaping and setting the flag under one lock means the kill timer sees either an
        // unreaped pid or reaped set.
        std::lock_guard lock(st->mutex);
        while (waitpid(st->pid, &status, 0) < 0 && errno == EINTR) {
        }
        st->reaped = true;
        if (st->toEngine >= 0) close(st->toEngine);
        st->toEngine = -1;
    }
    st->onExit(status);
    // Dropping the handlers frees whatever they captured, even while the kill timer still holds
    // the state. The live count falls after this, so waitForAllEngines succeeds only once the exit
    // handlers have returned.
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
            // The limit applies to each wait, not to the whole write: every time the pipe accepts
            // some bytes, the next wait starts afresh.
            if (poll(&p, 1, WRITE_WAIT_MS) <= 0) return;
        } else {
            return;
        }
    }
}

} // namespace

EngineProcess::EngineProcess(const std::string& command, LineHandler onLine, ExitHandler onExit)
    : state_(std::make_shared<State>()) {
    state_->onLine = std::move(onLine);
    state_->onExit = std::move(onExit);
    Spawned s;
    onSpawnerThread([&] { s = spawn(command); });
    if (s.pid < 0) return;
    state_->pid = s.pid;
    state_->toEngine = s.toEngine;
    {
        // Counted before the reader thread exists, so its decrement cannot come first.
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

pid_t EngineProcess::pid() const {
    return state_->pid;
}

void EngineProcess::send(const std::string& line) {
    // The lock keeps lines from different threads whole and the descriptor open during the write.
    // The reader calls handlers without holding it, so a handler may call send or end.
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
    // The timer's copy of the shared pointer keeps the state valid after the destructor has
    // returned.
    runAt(Clock::now() + END_GRACE, [st = state_] {
        std::lock_guard lock(st->mutex);
        if (!st->reaped) kill(st->pid, SIGKILL);
    });
}

std::string exitDescription(int waitStatus) {
    // Tested before the general exit case, which would also match it. On Linux a wait status of
    // 256 is exit status 1 and falls through to that case.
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

bool waitForAllEngines(std::chrono::milliseconds timeout) {
    std::unique_lock lock(liveMutex);
    return liveChanged.wait_for(lock, timeout, [] { return liveEngines == 0; });
}

int liveEngineCount() {
    std::lock_guard lock(liveMutex);
    return liveEngines;
}

} // namespace board
