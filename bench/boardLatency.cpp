// The board's own delays, measured through a real vorlix-board and the stand-in engine:
// from sending a person's move (POST) to the engine receiving its TURN line, and from the
// engine writing its move line to the `state` event reaching an event-stream client. The
// stand-in writes the CLOCK_MONOTONIC times it read TURN and wrote its move as MESSAGE
// lines; this program reads the same clock. Prints the median, 99th percentile and maximum,
// and the same for the POST's answer, which the board sends after writing TURN: the part of
// the first delay that is the board's and not the engine's wait for a processor. Then an
// analysis by the thinking stand-in, which writes "MESSAGE best=NS" just before each
// MESSAGE REALTIME BEST line (a new cell every iteration): from that line to the search event
// whose analysis shows the new best move. Last, the bytes an event stream carries a second
// while the stand-in writes its search as fast as it can.
//
//   vorlix-board-latency [MOVES]   (default 200; as many realtime samples)
#include "bench/boardStart.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using nlohmann::json;

namespace {

constexpr int BOARD_SIZE = 20;
constexpr double TURN_TARGET_MS = 5, STATE_TARGET_MS = 20, REALTIME_TARGET_MS = 50;
constexpr int REALTIME_STEP_MS = 30; // between the thinking stand-in's iterations
constexpr int FLOOD_SECONDS = 5;

long long monotonicNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// The board process with the stamping stand-in as its engines (one that answers at once, one
// that thinks); its port from its first line.
struct Board {
    pid_t pid = -1;
    int port = -1;

    Board() {
        const std::string engine = std::string("stamp=") + STAND_IN_ENGINE + " --stamp --stride";
        const std::string thinking = std::string("think=") + STAND_IN_ENGINE +
                                     " --think --stamp --step=" + std::to_string(REALTIME_STEP_MS);
        const std::string flood = std::string("flood=") + STAND_IN_ENGINE + " --think --step=0";
        const StartedBoard started = startBoard(
            VORLIX_BOARD, {"--engine=" + engine, "--engine=" + thinking, "--engine=" + flood});
        pid = started.pid;
        port = started.port;
    }
    ~Board() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// One game's event stream, each event kept with the time it arrived.
class Stream {
  public:
    struct Event {
        std::string name;
        json data;
        long long arrivedNs;
    };

    Stream(int port, const std::string& id) : client_("127.0.0.1", port) {
        client_.set_read_timeout(60, 0);
        thread_ = std::thread([this, path = "/api/games/" + id + "/events"] {
            client_.Get(path.c_str(), [this](const char* data, std::size_t size) {
                const long long now = monotonicNs();
                std::lock_guard lock(mutex_);
                pending_.append(data, size);
                std::size_t end;
                while ((end = pending_.find("\n\n")) != std::string::npos) {
                    const std::string text = pending_.substr(0, end);
                    pending_.erase(0, end + 2);
                    const std::size_t name = text.find("event: "), body = text.find("data: ");
                    if (name == std::string::npos || body == std::string::npos) continue;
                    events_.push_back({text.substr(name + 7, text.find('\n', name) - name - 7),
                                       json::parse(text.substr(body + 6), nullptr, false), now});
                }
                changed_.notify_all();
                return true;
            });
        });
    }
    ~Stream() {
        client_.stop();
        thread_.join();
    }

    // The first event from `from` on that satisfies `want`; its index in `at`.
    template <class Want> const Event* waitFor(std::size_t from, Want want, std::size_t& at) {
        std::unique_lock lock(mutex_);
        const Event* found = nullptr;
        changed_.wait_for(lock, std::chrono::seconds(10), [&] {
            for (std::size_t k = from; k < events_.size(); ++k)
                if (want(events_[k])) {
                    found = &events_[k];
                    at = k;
                    return true;
                }
            return false;
        });
        return found;
    }

  private:
    httplib::Client client_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string pending_;
    std::deque<Event> events_; // a deque: references stay valid as it grows
};

long long stampOf(const json& line, const std::string& key) {
    const std::string text = line.value("text", "");
    const std::string prefix = "MESSAGE " + key + "=";
    return text.starts_with(prefix) ? std::stoll(text.substr(prefix.size())) : -1;
}

void printFigures(const char* what, std::vector<double> ms, double target) {
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2], p99 = ms[ms.size() * 99 / 100], max = ms.back();
    std::printf("%-38s median %6.3f ms   p99 %6.3f ms   max %6.3f ms   (target <= %.0f ms: %s)\n",
                what, median, p99, max, target, max <= target ? "met" : "missed");
}

} // namespace

int main(int argc, char** argv) {
    const int wanted = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    Board board;
    if (board.port < 0) {
        std::fprintf(stderr, "vorlix-board did not start\n");
        return 1;
    }
    httplib::Client api("127.0.0.1", board.port);
    api.set_tcp_nodelay(true);
    api.set_keep_alive(true); // as a browser does
    std::vector<double> toTurn, toAnswer, toState;
    int personCell = 0;
    while (static_cast<int>(toTurn.size()) < wanted) {
        const auto created = api.Post("/api/games", R"({"size":20,"white":"stamp","turnMs":5000})",
                                      "application/json");
        if (!created || created->status != 201) return std::fprintf(stderr, "no game\n"), 1;
        const std::string id = json::parse(created->body)["id"];
        Stream stream(board.port, id);
        std::size_t at = 0;
        // The engine's OK first (in a line event, or in the lines of a state sent before the
        // stream opened), so that no sample waits for the engine's start.
        const auto ready = [](const Stream::Event& e) {
            if (e.name == "line") return e.data["text"] == "OK";
            for (const json& line : e.data["lines"])
                if (line["text"] == "OK") return true;
            return false;
        };
        if (!stream.waitFor(0, ready, at))
            return std::fprintf(stderr, "the engine did not start\n"), 1;
        std::vector<bool> taken(BOARD_SIZE * BOARD_SIZE, false);
        bool over = false;
        std::size_t movesNow = 0;
        while (!over && static_cast<int>(toTurn.size()) < wanted) {
            int cell;
            do cell = (personCell++ * 53 + 11) % (BOARD_SIZE * BOARD_SIZE);
            while (taken[static_cast<std::size_t>(cell)]);
            const std::string move = R"({"x":)" + std::to_string(cell % BOARD_SIZE) + R"(,"y":)" +
                                     std::to_string(cell / BOARD_SIZE) + "}";
            const long long posted = monotonicNs();
            const auto r =
                api.Post(("/api/games/" + id + "/moves").c_str(), move, "application/json");
            if (!r || r->status != 200) return std::fprintf(stderr, "move refused\n"), 1;
            // The board writes TURN before it answers, so this bounds its own part of the delay.
            const double answeredMs = (monotonicNs() - posted) / 1e6;
            if (json::parse(r->body)["status"] == "over") break; // the person made five
            // The state after the engine's move; its lines hold the engine's two stamps (line
            // events may be left out when they come faster than a page should get them).
            const auto* state = stream.waitFor(
                at,
                [movesNow](const Stream::Event& e) {
                    return e.name == "state" && e.data["moves"].size() >= movesNow + 2;
                },
                at);
            if (!state) return std::fprintf(stderr, "no state after the engine's move\n"), 1;
            long long gotNs = -1, sentNs = -1;
            for (const json& line : state->data["lines"]) {
                if (stampOf(line, "got") > 0) gotNs = stampOf(line, "got");
                if (stampOf(line, "sent") > 0) sentNs = stampOf(line, "sent");
            }
            if (gotNs < 0 || sentNs < 0)
                return std::fprintf(stderr, "no stamps from the engine\n"), 1;
            toTurn.push_back((gotNs - posted) / 1e6);
            toAnswer.push_back(answeredMs);
            toState.push_back((state->arrivedNs - sentNs) / 1e6);
            for (const json& m : state->data["moves"])
                taken[static_cast<std::size_t>(m[1].get<int>() * BOARD_SIZE + m[0].get<int>())] =
                    true;
            over = state->data["status"] == "over";
            movesNow = state->data["moves"].size();
        }
        api.Delete(("/api/games/" + id).c_str());
    }
    // An analysis until stopped: each new best move a search event shows is a sample. The
    // stamps are read from the game's lines afterwards (line events are fewer than the lines
    // under a flood): the stamp of a sample is the newest one written before the event came
    // whose iteration has that best move.
    std::vector<double> toMark;
    {
        const auto created =
            api.Post("/api/games", R"({"black":"person","white":"person"})", "application/json");
        if (!created || created->status != 201) return std::fprintf(stderr, "no game\n"), 1;
        const std::string id = json::parse(created->body)["id"];
        Stream stream(board.port, id);
        const auto started = api.Post(("/api/games/" + id + "/analysis").c_str(),
                                      R"({"engine":"think","ms":0})", "application/json");
        if (!started || started->status != 202) return std::fprintf(stderr, "no analysis\n"), 1;
        std::map<long long, json> stamps; // stamp -> the best move of its iteration
        const auto readStamps = [&] {
            const auto g = api.Get(("/api/games/" + id).c_str());
            if (!g || g->status != 200) return;
            const json game = json::parse(g->body);
            long long stamp = -1;
            for (const json& line : game["lines"]) {
                if (stampOf(line, "best") > 0) stamp = stampOf(line, "best");
                const json& info = line["info"];
                if (stamp > 0 && info.contains("best") && info.contains("depth"))
                    stamps[stamp] = info["best"], stamp = -1;
            }
        };
        std::size_t at = 0;
        json lastBest;
        std::vector<std::pair<long long, std::string>> shown; // arrival, best "x,y"
        while (static_cast<int>(shown.size()) < wanted) {
            const auto* event = stream.waitFor(
                at,
                [&](const Stream::Event& e) {
                    return e.name == "search" && e.data["search"] == "analysis" &&
                           !e.data["best"].is_null() && e.data["best"] != lastBest;
                },
                at);
            if (!event) return std::fprintf(stderr, "no new best move shown\n"), 1;
            ++at;
            lastBest = event->data["best"];
            shown.emplace_back(event->arrivedNs, std::to_string(lastBest["x"].get<int>()) + "," +
                                                     std::to_string(lastBest["y"].get<int>()));
            if (shown.size() % 100 == 0) readStamps(); // before the kept lines roll over
        }
        readStamps();
        for (const auto& [arrived, best] : shown) {
            long long stamp = -1;
            for (auto it = stamps.begin(); it != stamps.end() && it->first < arrived; ++it)
                if (it->second == best) stamp = it->first;
            if (stamp < 0)
                return std::fprintf(stderr, "no stamp from the engine for %s (%zu stamps)\n",
                                    best.c_str(), stamps.size()),
                       1;
            toMark.push_back((arrived - stamp) / 1e6);
        }
        api.Delete(("/api/games/" + id).c_str());
    }
    // A flood: the stand-in writes its iterations as fast as it can; the bytes one event stream
    // carries in FLOOD_SECONDS, opened once the analysis runs (its first state included).
    double floodBytesPerSecond = 0;
    {
        const auto created =
            api.Post("/api/games", R"({"black":"person","white":"person"})", "application/json");
        if (!created || created->status != 201) return std::fprintf(stderr, "no game\n"), 1;
        const std::string id = json::parse(created->body)["id"];
        const auto started = api.Post(("/api/games/" + id + "/analysis").c_str(),
                                      R"({"engine":"flood","ms":0})", "application/json");
        if (!started || started->status != 202) return std::fprintf(stderr, "no analysis\n"), 1;
        std::this_thread::sleep_for(std::chrono::seconds(1));
        httplib::Client client("127.0.0.1", board.port);
        std::atomic<long long> bytes{0};
        const long long until = monotonicNs() + FLOOD_SECONDS * 1000000000LL;
        client.set_read_timeout(FLOOD_SECONDS + 5, 0);
        client.Get(("/api/games/" + id + "/events").c_str(), [&](const char*, std::size_t size) {
            bytes += static_cast<long long>(size);
            return monotonicNs() < until;
        });
        floodBytesPerSecond = static_cast<double>(bytes) / FLOOD_SECONDS;
        api.Delete(("/api/games/" + id).c_str());
    }

    std::printf("%zu moves on a %dx%d board\n", toTurn.size(), BOARD_SIZE, BOARD_SIZE);
    printFigures("POST move -> engine reads TURN", toTurn, TURN_TARGET_MS);
    printFigures("POST move -> its answer (TURN sent)", toAnswer, TURN_TARGET_MS);
    printFigures("engine's move -> state event", toState, STATE_TARGET_MS);
    printFigures("REALTIME BEST line -> search event", toMark, REALTIME_TARGET_MS);
    std::printf("an event stream under a flood of marks: %.0f KB a second\n",
                floodBytesPerSecond / 1000);
    return 0;
}
