/*
 * Starts the match program as a child process in a chosen folder, with its standard output and
 * error going to files there, then lets a test wait for it, signal it and read what it wrote. A
 * MatchProcess holds the child from fork until it is reaped, and runMatch chains start, wait and
 * reading into one call. Because the output goes to files and not pipes, the child never blocks on
 * a slow reader, and the text so far can be read while it still runs.
 */
#include "matchRunner.h"

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

TempFolder::TempFolder() {
    const char* base = std::getenv("TMPDIR");
    // mkdtemp replaces the X's in place, so the pattern must be a writable string. If it fails,
    // path_ stays empty and the destructor removes nothing.
    std::string pattern = std::string(base ? base : "/tmp") + "/vorlix-match-test-XXXXXX";
    path_ = mkdtemp(pattern.data()) ? pattern : "";
}

TempFolder::~TempFolder() {
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> standInEngine(const std::string& name, const std::string& arguments) {
    return {"-engine",
            "cmd=" + std::string(STAND_IN_ENGINE) + (arguments.empty() ? "" : " ") + arguments,
            "name=" + name};
}

MatchProcess::MatchProcess(const std::vector<std::string>& words, const std::string& folder)
    : outFile_(folder + "/stdout.txt"), errFile_(folder + "/stderr.txt") {
    std::vector<char*> argv;
    std::string program = VORLIX_MATCH;
    argv.push_back(program.data());
    // execv takes non-const pointers, so the words are copied. The copy must not change once argv
    // points into its strings.
    std::vector<std::string> copy = words;
    for (std::string& w : copy) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        // A child that fails here leaves through _exit, so it does not run the test program's exit
        // handlers. wait() then returns 126 for a bad folder or 127 when the program could not be
        // executed.
        if (chdir(folder.c_str()) != 0) _exit(126);
        const int out = open(outFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
}

MatchProcess::~MatchProcess() {
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

int MatchProcess::wait(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    // With WNOHANG, waitpid returns 0 as long as the child runs, so the loop polls about every 5
    // ms. A timeout leaves exited_ false, and the destructor then kills and reaps the child.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) return -2;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Once reaped, the pid may be given to another process, so the destructor must no longer send
    // SIGKILL to it.
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void MatchProcess::signal(int sig) {
    kill(pid_, sig);
}

std::string MatchProcess::out() const {
    return readText(outFile_);
}
std::string MatchProcess::err() const {
    return readText(errFile_);
}

MatchRun runMatch(const std::vector<std::string>& words, const std::string& folder) {
    MatchProcess p(words, folder);
    MatchRun r;
    r.status = p.wait();
    r.out = p.out();
    r.err = p.err();
    return r;
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::optional<json> readJson(const std::string& path) {
    try {
        return json::parse(readText(path));
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

std::vector<pid_t> processesNaming(const std::string& text) {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (!proc) return found;
    while (const dirent* e = readdir(proc)) {
        // Names in /proc that are not numbers, such as "self", turn into 0 here and are skipped.
        const pid_t pid = std::atoi(e->d_name);
        if (pid <= 0 || pid == getpid()) continue;
        // The arguments in cmdline are separated by NUL bytes. Turning them into blanks lets
        // `text` span several words.
        std::string cmdline = readText("/proc/" + std::string(e->d_name) + "/cmdline");
        for (char& c : cmdline)
            if (c == '\0') c = ' ';
        // A zombie has an empty command line: it has ended.
        if (cmdline.find(text) != std::string::npos) found.push_back(pid);
    }
    closedir(proc);
    return found;
}

// Matches do not overlap, since the search resumes after the whole piece: "aa" is found once in
// "aaa".
int count(const std::string& text, const std::string& piece) {
    int n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos;
         at = text.find(piece, at + piece.size()))
        ++n;
    return n;
}
