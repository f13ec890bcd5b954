/*
 * Starts a program with fork and exec, joins it to the test by two pipes, and carries lines both
 * ways under time limits. Output passes through pending_: readLine cuts lines from it and refills
 * it, readReply filters what readLine gives, and silentFor puts back the byte it reads to tell
 * output from end of file. waitExit and terminate share pid_, reaped_ and status_, which stay
 * valid after the child has ended, so a status can be asked for again.
 */
#include "tests/engineProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as "wait for ever". Part of a millisecond
// is cut off, so 0 can come just before the deadline.
int remainingMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

EngineProcess::EngineProcess(const std::string& path) {
    // A write to an engine that has exited must fail, not kill the test runner.
    std::signal(SIGPIPE, SIG_IGN);
    // Index 0 is the reading end, 1 the writing end. If a pipe or the fork fails, pid_ and both
    // descriptors keep their -1, so started() is false and sendRaw and readLine fail at once.
    int in[2], out[2];
    if (pipe(in) != 0) return;
    if (pipe(out) != 0) {
        close(in[0]);
        close(in[1]);
        return;
    }
    // VORLIX_ENGINE_PATH replaces the engine under test; VORLIX_ENGINE_LAUNCHER
    // starts it through another program (Wine for the Windows executable).
    const char* enginePath = std::getenv("VORLIX_ENGINE_PATH");
    const std::string engine = enginePath ? enginePath : path;
    const char* launcher = std::getenv("VORLIX_ENGINE_LAUNCHER");
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        // The originals must go once they are copied: a child that kept in[1] would be a writer of
        // its own input and never see its end.
        close(in[0]);
        close(in[1]);
        close(out[0]);
        close(out[1]);
        if (launcher)
            execl(launcher, launcher, engine.c_str(), static_cast<char*>(nullptr));
        else
            execl(engine.c_str(), engine.c_str(), static_cast<char*>(nullptr));
        // Reached only if exec failed. _exit skips the exit handlers and stream buffers copied
        // from the test runner; started() is still true then, and waitExit gives 127.
        _exit(127);
    }
    // Only the child may hold these ends: with out[1] open here, reads would never report that the
    // engine closed its output.
    close(in[0]);
    close(out[1]);
    if (pid < 0) {
        close(in[1]);
        close(out[0]);
        return;
    }
    pid_ = pid;
    toEngine_ = in[1];
    fromEngine_ = out[0];
    // Keeps these ends out of engines started later; a copy of the writing end in another child
    // would hold this engine's input open after closeInput.
    fcntl(toEngine_, F_SETFD, FD_CLOEXEC);
    fcntl(fromEngine_, F_SETFD, FD_CLOEXEC);
}

EngineProcess::~EngineProcess() {
    closeInput();
    if (pid_ > 0 && !reaped_) {
        if (!waitExit(2000)) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
        }
    }
    if (fromEngine_ >= 0) close(fromEngine_);
}

bool EngineProcess::sendRaw(const std::string& bytes) {
    if (toEngine_ < 0) return false;
    size_t done = 0;
    // A pipe may take only part of the bytes, so the rest is sent from `done`. An engine that has
    // gone gives an error here, hence false.
    while (done < bytes.size()) {
        const ssize_t n = write(toEngine_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool EngineProcess::send(const std::string& line) {
    return sendRaw(line + "\n");
}

void EngineProcess::closeInput() {
    if (toEngine_ >= 0) close(toEngine_);
    toEngine_ = -1;
}

std::optional<std::string> EngineProcess::readLine(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Lines already held are served before any wait, even with a timeout of 0 or after the
        // output closed. With "OK\n7,7\n8" pending, two calls give "OK" and "7,7"; the "8" stays
        // until its line feed comes.
        const size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        if (fromEngine_ < 0) return std::nullopt;
        pollfd p{fromEngine_, POLLIN, 0};
        const int ready = poll(&p, 1, remainingMs(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        char buffer[4096];
        const ssize_t n = read(fromEngine_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt; // the engine closed its output
        pending_.append(buffer, static_cast<size_t>(n));
    }
}

std::optional<std::string> EngineProcess::readReply(int timeoutMs, std::string* messages) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // One deadline covers all the lines, so a stream of MESSAGE lines can't stretch the wait.
        std::optional<std::string> line = readLine(remainingMs(deadline));
        if (!line || line->rfind("MESSAGE", 0) != 0) return line;
        if (messages) *messages += *line + "\n";
    }
}

bool EngineProcess::silentFor(int timeoutMs) {
    // Bytes held from an earlier read count as output, even an unfinished line.
    if (!pending_.empty()) return false;
    if (fromEngine_ < 0) return true;
    pollfd p{fromEngine_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return true;
    // Readable: either bytes came, or the engine closed its output.
    char c;
    const ssize_t n = read(fromEngine_, &c, 1);
    if (n == 1) {
        // Kept so that the next readLine still gives the whole line.
        pending_.push_back(c);
        return false;
    }
    return true;
}

void EngineProcess::terminate() {
    closeInput();
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
        // Tells waitExit and the destructor that the process id is no longer theirs to wait for.
        reaped_ = true;
    }
}

std::optional<int> EngineProcess::waitExit(int timeoutMs) {
    if (pid_ <= 0) return std::nullopt;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!reaped_) {
        // Asked before the deadline is checked, so a timeout of 0 still notices an engine that has
        // already exited. The input is not closed here: an engine that waits for more commands
        // runs on until the time is up.
        const pid_t r = waitpid(pid_, &status_, WNOHANG);
        if (r == pid_) {
            reaped_ = true;
            break;
        }
        if (r < 0 && errno != EINTR) {
            std::fprintf(stderr, "waitpid for the engine (process %d): %s\n",
                         static_cast<int>(pid_), std::strerror(errno));
            return std::nullopt;
        }
        if (remainingMs(deadline) == 0) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!WIFEXITED(status_)) {
        if (WIFSIGNALED(status_))
            std::fprintf(stderr, "the engine (process %d) was ended by signal %d\n",
                         static_cast<int>(pid_), WTERMSIG(status_));
        return std::nullopt;
    }
    return WEXITSTATUS(status_);
}
