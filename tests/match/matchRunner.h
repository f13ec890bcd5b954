// The runner tests' view of vorlix-match: the real program started with a command line in a
// folder of its own, its output and exit status, a kill at any moment, and the engine
// processes still alive whose command line names that folder.
#pragma once
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

using nlohmann::json;

// A fresh empty folder under the test temporary folder, removed with the object.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// "cmd=STAND_IN ARGS name=NAME" as the words of one -engine.
std::vector<std::string> standInEngine(const std::string& name, const std::string& arguments);

class MatchProcess {
  public:
    // Starts vorlix-match with `words` in `folder`, its output going to files there.
    MatchProcess(const std::vector<std::string>& words, const std::string& folder);
    ~MatchProcess(); // SIGKILL if still running

    pid_t pid() const { return pid_; }
    // Waits for the exit; its status (or -1 for a signal, -2 on timeout).
    int wait(std::chrono::milliseconds timeout = std::chrono::seconds(120));
    void signal(int sig);
    std::string out() const; // what it wrote so far
    std::string err() const;

  private:
    pid_t pid_ = -1;
    std::string outFile_, errFile_;
    bool exited_ = false;
};

// Runs vorlix-match to its end.
struct MatchRun {
    int status = -1;
    std::string out, err;
};
MatchRun runMatch(const std::vector<std::string>& words, const std::string& folder);

std::string readText(const std::string& path);
std::optional<json> readJson(const std::string& path);
// The processes other than ourselves whose command line holds `text`.
std::vector<pid_t> processesNaming(const std::string& text);
int count(const std::string& text, const std::string& piece);
