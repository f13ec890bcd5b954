/*
 * Finds an opener along PATH, then forks a child that execs it with the URL, while a detached
 * thread waits for that child so the caller returns at once.
 */
#include "board/browserLauncher.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace board {

namespace {

constexpr const char* OPENERS[] = {"xdg-open", "sensible-browser"};

std::string findInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty PATH entry stands for the current directory, so a leading colon gives
        // "./xdg-open".
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

} // namespace

void openInBrowser(const std::string& url) {
    std::string opener;
    for (const char* name : OPENERS)
        if (opener.empty()) opener = findInPath(name);
    if (opener.empty()) return;
    const pid_t pid = fork();
    if (pid == 0) {
        setsid(); // the browser outlives the board and ignores its terminal's Ctrl-C
        const int devNull = open("/dev/null", O_RDWR);
        if (devNull >= 0) {
            dup2(devNull, STDIN_FILENO);
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
        }
        // A blocked signal mask survives exec, as does an ignored SIGPIPE, so both are reset
        // before the browser inherits them.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        execl(opener.c_str(), opener.c_str(), url.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Without this wait the finished opener would stay a zombie; a failed fork (-1) skips it.
    if (pid > 0) std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

} // namespace board
