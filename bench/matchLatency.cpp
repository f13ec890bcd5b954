// The match runner's own speed, measured through a real vorlix-match and the stand-in engine:
// the delay from one engine writing its move to the other engine reading its TURN (both
// stand-ins write their CLOCK_MONOTONIC times as MESSAGE lines, which the -msg file keeps),
// with its median, 99th percentile and maximum; then games and moves a second for 400 games
// of the stand-in against the stand-in with --stride (-repeat -drawafter 225) at
// concurrency 1 and 8 (the best of TIMED_RUNS), and the runner's peak memory for 10,000 such games.
//
//   vorlix-match-latency [GAMES]   (default 200 games for the delay)
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr double TURN_TARGET_MS = 1;
constexpr int TIMED_RUNS = 5;

std::string standIn(const std::string& arguments) {
    return std::string("cmd=") + STAND_IN_ENGINE + (arguments.empty() ? "" : " " + arguments);
}

// Runs vorlix-match in `folder` with its output thrown away; its wall time in seconds.
double runMatch(const std::vector<std::string>& words, const std::string& folder) {
    std::vector<std::string> copy = words;
    std::vector<char*> argv;
    std::string program = VORLIX_MATCH;
    argv.push_back(program.data());
    for (std::string& w : copy) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(126);
        if (!freopen("/dev/null", "w", stdout)) _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "vorlix-match failed (status %d)\n", status);
        std::exit(1);
    }
    return seconds;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// From each "X: MESSAGE sent=NS" to the next "Y: MESSAGE got=NS" of the other engine in the
// same game, in ms.
std::vector<double> turnDelays(const std::string& messages) {
    std::vector<double> delays;
    std::istringstream lines(messages);
    std::string line, sentBy;
    long long sentAt = -1;
    for (; std::getline(lines, line);) {
        if (line.starts_with("Game ")) {
            sentAt = -1;
            continue;
        }
        const std::size_t colon = line.find(": MESSAGE ");
        if (colon == std::string::npos) continue;
        const std::string who = line.substr(0, colon);
        const std::string what = line.substr(colon + 10);
        if (what.starts_with("sent=")) {
            sentAt = std::atoll(what.c_str() + 5);
            sentBy = who;
        } else if (what.starts_with("got=") && sentAt >= 0 && who != sentBy) {
            delays.push_back(static_cast<double>(std::atoll(what.c_str() + 4) - sentAt) / 1e6);
            sentAt = -1;
        }
    }
    return delays;
}

std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

int main(int argc, char** argv) {
    const int games = argc > 1 ? std::max(2, std::atoi(argv[1])) : 200;
    char pattern[] = "/tmp/vorlix-match-latency-XXXXXX";
    const char* folder = mkdtemp(pattern);
    if (!folder) return 1;
    const std::string dir = folder;

    runMatch({"-engine", standIn("--stamp"), "name=A", "-engine", standIn("--stamp --stride"),
              "name=B", "-games", std::to_string(games), "-repeat", "-drawafter", "225", "-msg",
              "m.txt"},
             dir);
    const std::vector<double> delays = turnDelays(readText(dir + "/m.txt"));
    const double median = percentile(delays, 0.5);
    std::printf("move to the other engine's TURN (%zu moves): median %.3f ms, 99%% %.3f ms, "
                "max %.3f ms (target: median under %.0f ms)\n",
                delays.size(), median, percentile(delays, 0.99),
                delays.empty() ? 0 : *std::max_element(delays.begin(), delays.end()),
                TURN_TARGET_MS);

    for (const int concurrency : {1, 8}) {
        // The best of a few runs: the machine's other work only ever adds time.
        double seconds = 1e9;
        for (int k = 0; k < TIMED_RUNS; ++k)
            seconds = std::min(
                seconds,
                runMatch({"-engine", standIn(""), "name=A", "-engine", standIn("--stride"),
                          "name=B", "-games", "400", "-repeat", "-drawafter", "225", "-concurrency",
                          std::to_string(concurrency), "-force", "-json", "s.json"},
                         dir));
        long long moves = 0;
        const nlohmann::json summary = nlohmann::json::parse(readText(dir + "/s.json"));
        for (const auto& g : summary.at("games")) moves += g.at("moves").get<long long>();
        std::printf("400 games at concurrency %d: %.3f s, %.0f games/s, %.0f moves/s\n",
                    concurrency, seconds, 400 / seconds, static_cast<double>(moves) / seconds);
    }

    runMatch({"-engine", standIn(""), "name=A", "-engine", standIn("--stride"), "name=B", "-games",
              "10000", "-repeat", "-drawafter", "225", "-concurrency", "4", "-force"},
             dir);
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    std::printf("peak memory of the runs (the largest child, 10,000 games at concurrency 4): "
                "%ld KB\n",
                usage.ru_maxrss);
    std::system(("rm -rf '" + dir + "'").c_str());
    return median < TURN_TARGET_MS ? 0 : 1;
}
