// The board under load, through a real vorlix-board: analyses until stopped and engine games
// running (a game that ends is replaced), event streams open on those games, and clients that
// send requests as fast as they can, some of them only malformed ones (bad JSON, unknown
// games and paths, wrong methods, bodies and addresses over the limits, a wrong Host, bytes
// that are not HTTP). Prints the request latency distribution (median, 99th, 99.9th
// percentile, max) by kind of request, the board's resident memory over time, the bytes an
// event stream carries a second, and the engine processes still running after SIGTERM.
//
//   vorlix-board-load [--engine=stand-in|vorlix] [--seconds=60] [--analyses=6] [--games=2]
//                     [--streams=20] [--clients=16] [--malformed=4] [--turn-ms=1000]
//                     [--board=PATH]   (another vorlix-board build, to compare two)
//
// With the stand-in, every engine thinks with realtime marks as fast as it can write them
// (--think --step=0); with vorlix, the engine is the built pbrain-vorlix.
#include "bench/boardStart.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double TARGET_MS = 100; // 99.9% of requests within this
constexpr double SLOW_MS = 500;   // a request counted as one of the ~1 s waits
// Applies to each single send or receive on a connection, not to a whole reply, so an answer that
// trickles in can take longer in total.
constexpr int REPLY_TIMEOUT_SECONDS = 10;

// The malformed clients are part of `clients`, not added to it: by default 4 of the 16 send only
// malformed requests and 12 behave as ordinary ones.
struct Settings {
    std::string engine = "stand-in";
    std::string board = VORLIX_BOARD;
    int seconds = 60, analyses = 6, games = 2, streams = 20, clients = 16, malformed = 4;
    int turnMs = 1000;
};

// Unknown options are ignored. A number that is negative or does not parse becomes 0, and so does
// an option given without "=", since its value is then empty.
Settings parseSettings(int argc, char** argv) {
    Settings s;
    // Pairs each option name with a pointer to the member it sets, so a new numeric option needs
    // only a member and a row here.
    const std::pair<const char*, int Settings::*> numbers[] = {
        {"--seconds", &Settings::seconds}, {"--analyses", &Settings::analyses},
        {"--games", &Settings::games},     {"--streams", &Settings::streams},
        {"--clients", &Settings::clients}, {"--malformed", &Settings::malformed},
        {"--turn-ms", &Settings::turnMs}};
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        const std::size_t eq = arg.find('=');
        const std::string key = arg.substr(0, eq),
                          value = eq == std::string::npos ? "" : arg.substr(eq + 1);
        if (key == "--engine") s.engine = value;
        if (key == "--board") s.board = value;
        for (const auto& [name, field] : numbers)
            if (key == name) s.*field = std::max(0, std::atoi(value.c_str()));
    }
    // Done after the loop so that the order of the options does not matter. With --clients=2
    // alone, the default 4 malformed clients become 2 and no ordinary client runs.
    s.malformed = std::min(s.malformed, s.clients);
    return s;
}

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// The board process, its port from its first line.
struct Board {
    // Used by main to read /proc, to find the engines by their parent, and to signal and wait for
    // the board.
    pid_t pid = -1;
    int port = -1;

    Board(const std::string& program, const std::string& engineOption) {
        const StartedBoard started = startBoard(program, {engineOption});
        pid = started.pid;
        port = started.port;
    }
};

int connectTo(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    // Without this, small writes could be held back to be merged with later ones, and that wait
    // would be counted in the measured latencies.
    int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    // Bounds blocking calls so that a silent server cannot hang a client thread, which main has to
    // join at the end. streamLoop replaces the receive timeout with a shorter one.
    timeval timeout{REPLY_TIMEOUT_SECONDS, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Loops because send may take only part of the bytes. MSG_NOSIGNAL turns a connection closed by
// the server into a false return, where a SIGPIPE would end the whole bench.
bool sendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

struct Reply {
    int status = 0; // 0: no answer (closed or timed out)
    std::string body;
    bool closes = false; // the server closes the connection after it
};

// A keep-alive HTTP/1.1 client on one connection, as a browser's: it reconnects when the
// server has closed the connection, and sends a request again once when the connection it
// reused was closed before any answer came.
class Connection {
  public:
    explicit Connection(int port) : port_(port) {}
    ~Connection() { drop(); }

    // Sends one complete request and waits for its reply; status 0 means there was none. The
    // caller's clock runs over everything here, including a reconnect and a second try.
    Reply exchange(const std::string& request) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            // Decides whether a failure may be retried: a reused connection may have been closed
            // by the server just as the request went out, which says nothing about the request
            // itself.
            const bool reused = fd_ >= 0 && alive();
            if (!reused) {
                drop();
                fd_ = connectTo(port_);
                if (fd_ < 0) return {};
            }
            bool answered = false;
            Reply reply;
            if (sendAll(fd_, request)) reply = readReply(answered);
            if (reply.status != 0) {
                if (reply.closes) drop();
                return reply;
            }
            drop();
            // A second try happens only if the connection was reused and not one byte of an answer
            // came. The second pass starts with no connection, so it is never a reuse and returns
            // whatever it gets.
            if (!reused || answered) return reply;
        }
        return {};
    }

  private:
    // The buffer goes with the socket: bytes left from the old connection would otherwise be read
    // as the start of the next reply.
    void drop() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        buffer_.clear();
    }

    // False when the server closed the idle connection.
    bool alive() {
        pollfd p{fd_, POLLIN, 0};
        // Nothing to read and no hang-up is the normal state of an idle connection between two
        // requests.
        if (poll(&p, 1, 0) == 0) return true;
        char c;
        // The socket is readable, which means either data or the end of the stream; recv returns 0
        // for the latter. MSG_PEEK leaves the byte in place for the real read.
        return recv(fd_, &c, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
    }

    // Appends what has arrived to the buffer. A close, an error and a timeout all return false.
    // `answered` is set by the first byte and tells exchange that the request must not be sent
    // again.
    bool fill(bool& answered) {
        char chunk[16384];
        const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        answered = true;
        buffer_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    // Reads the head up to the blank line, then the body by chunks, by Content-Length or until the
    // connection ends. Bytes past the reply stay in the buffer for the next one. A reply cut short
    // comes back as an empty Reply with status 0, even if its status line had been read.
    Reply readReply(bool& answered) {
        std::size_t end;
        while ((end = buffer_.find("\r\n\r\n")) == std::string::npos)
            if (!fill(answered)) return {};
        const std::string head = buffer_.substr(0, end);
        buffer_.erase(0, end + 4);
        Reply reply;
        // The code follows "HTTP/1.1 ", which is 9 characters; in "HTTP/1.1 200 OK" atoi starts at
        // the 2 and stops at the space.
        if (head.size() > 12) reply.status = std::atoi(head.c_str() + 9);
        // Header names are case-insensitive, so the searches run on a lowered copy. The leading
        // line break in each pattern keeps it from matching in the middle of another header.
        std::string lower = head;
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        reply.closes = lower.find("\r\nconnection: close") != std::string::npos;
        const std::size_t length = lower.find("\r\ncontent-length:");
        if (lower.find("\r\ntransfer-encoding: chunked") != std::string::npos) {
            for (;;) {
                std::size_t lineEnd;
                while ((lineEnd = buffer_.find("\r\n")) == std::string::npos)
                    if (!fill(answered)) return {};
                // Chunk sizes are hexadecimal and strtoul stops at the line break. For "1a" the
                // size is 26 and lineEnd is 2, so the chunk is complete once the buffer holds 2 +
                // 2 + 26 + 2 = 32 bytes, the last two being the line break after the data.
                const std::size_t size = std::strtoul(buffer_.c_str(), nullptr, 16);
                while (buffer_.size() < lineEnd + 2 + size + 2)
                    if (!fill(answered)) return {};
                reply.body.append(buffer_, lineEnd + 2, size);
                buffer_.erase(0, lineEnd + 2 + size + 2);
                // The chunk of size 0 ends the body. It is erased first, with its closing line
                // break, so that the buffer starts at the next reply.
                if (size == 0) break;
            }
        } else if (length != std::string::npos) {
            // 17 is the length of the searched text, line break and colon included; strtoul skips
            // the space before the digits.
            const std::size_t size = std::strtoul(lower.c_str() + length + 17, nullptr, 10);
            while (buffer_.size() < size)
                if (!fill(answered)) return {};
            reply.body = buffer_.substr(0, size);
            buffer_.erase(0, size);
        } else if (reply.status != 204 && reply.status != 304) {
            while (fill(answered)) {
            }
            reply.body.swap(buffer_);
            reply.closes = true;
        }
        return reply;
    }

    int port_;
    int fd_ = -1;
    // Bytes received but not yet consumed by a reply.
    std::string buffer_;
};

std::string request(const std::string& method, const std::string& path,
                    const std::string& body = "", const std::string& host = "") {
    std::string text = method + " " + path + " HTTP/1.1\r\nHost: " + host + "\r\n";
    if (!body.empty() || method == "POST")
        text += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\n";
    return text + "\r\n" + body;
}

// The latencies of every request, by kind, with the statuses seen.
class Figures {
  public:
    // Called from all the client threads at once, hence the lock. A request without an answer is
    // recorded too, with status 0 and the time it waited, so timeouts weigh on the percentiles.
    void add(const std::string& kind, double ms, int status) {
        std::lock_guard lock(mutex_);
        Kind& k = kinds_[kind];
        k.ms.push_back(ms);
        ++k.statuses[status];
    }

    void print() {
        std::lock_guard lock(mutex_);
        // The samples are pooled again for the last row, because percentiles of the kinds cannot
        // be combined into a percentile of the whole.
        Kind all;
        std::printf("\n%-14s %8s %8s %8s %8s %8s %7s %7s  statuses\n", "request", "count", "median",
                    "p99", "p99.9", "max", ">100ms", ">500ms");
        for (auto& [name, k] : kinds_) {
            printKind(name, k);
            all.ms.insert(all.ms.end(), k.ms.begin(), k.ms.end());
            for (const auto& [status, n] : k.statuses) all.statuses[status] += n;
        }
        printKind("all", all);
        std::sort(all.ms.begin(), all.ms.end());
        // Integer arithmetic picks the sample: with 2000 requests it is index 1998, the second
        // slowest. With 1000 or fewer it is the last index, so p99.9 is then the maximum.
        const double p999 = all.ms.empty() ? 0 : all.ms[all.ms.size() * 999 / 1000];
        std::printf("99.9%% of requests within %.0f ms: %s (p99.9 %.1f ms)\n", TARGET_MS,
                    p999 <= TARGET_MS ? "met" : "missed", p999);
    }

  private:
    struct Kind {
        std::vector<double> ms;
        std::map<int, long> statuses;
    };
    // Sorts the samples in place, which is why the kind is not const; nothing depends on the order
    // they were added in. A kind with no samples prints no row.
    static void printKind(const std::string& name, Kind& k) {
        if (k.ms.empty()) return;
        std::sort(k.ms.begin(), k.ms.end());
        const std::size_t n = k.ms.size();
        const long over =
            std::count_if(k.ms.begin(), k.ms.end(), [](double m) { return m > TARGET_MS; });
        const long slow =
            std::count_if(k.ms.begin(), k.ms.end(), [](double m) { return m > SLOW_MS; });
        std::string statuses;
        for (const auto& [status, count] : k.statuses) {
            char text[40];
            if (status)
                std::snprintf(text, sizeof text, "%d:%ld ", status, count);
            else
                std::snprintf(text, sizeof text, "none:%ld ", count);
            statuses += text;
        }
        // Each index is below n for any n of at least 1, so the early return for an empty kind is
        // what keeps these reads in range.
        std::printf("%-14s %8zu %8.2f %8.2f %8.2f %8.1f %7ld %7ld %s\n", name.c_str(), n,
                    k.ms[n / 2], k.ms[n * 99 / 100], k.ms[n * 999 / 1000], k.ms.back(), over, slow,
                    statuses.c_str());
    }

    std::mutex mutex_;
    std::map<std::string, Kind> kinds_;
};

// The games with engines: their ids, replaced as engine games end.
class GameIds {
  public:
    // Slots are filled by main, the analyses first and the engine games after them; later the
    // keeper overwrites the slots of engine games.
    void set(std::size_t slot, const std::string& id) {
        std::lock_guard lock(mutex_);
        if (ids_.size() <= slot) ids_.resize(slot + 1);
        ids_[slot] = id;
    }
    // Wraps around, so callers can pass any growing counter. With no games at all it gives "1",
    // which keeps the request paths well formed.
    std::string get(std::size_t k) {
        std::lock_guard lock(mutex_);
        return ids_.empty() ? "1" : ids_[k % ids_.size()];
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> ids_;
};

// Set once by main; the loops of the streams, the clients and the keeper all poll it to end.
std::atomic<bool> stopping{false};
// Everything received on the streams, response heads and chunk framing included, since the bytes
// are counted without being parsed.
std::atomic<long long> streamBytes{0};
std::atomic<long> requestsDone{0};

std::string hostOf(int port) {
    return "127.0.0.1:" + std::to_string(port);
}

// One event stream, reopened on the game of its slot whenever it ends.
void streamLoop(int port, GameIds& ids, std::size_t slot) {
    while (!stopping) {
        const int fd = connectTo(port);
        if (fd < 0) break;
        // Replaces the timeout from connectTo, so that a quiet stream wakes five times a second to
        // look at `stopping`.
        timeval tick{0, 200000};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tick, sizeof tick);
        if (sendAll(fd,
                    request("GET", "/api/games/" + ids.get(slot) + "/events", "", hostOf(port)))) {
            char chunk[65536];
            while (!stopping) {
                const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
                // A timeout is only a quiet moment and keeps the stream open. A close or a real
                // error leaves the inner loop, and the outer one asks for the slot's id again,
                // which may by now be a new game.
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) break;
                if (n > 0) streamBytes += n;
            }
        }
        close(fd);
    }
}

// A client whose requests a page or a script sends: reads of the games, the engines and the
// page, and a person game of its own that it plays moves on and closes.
void clientLoop(int port, GameIds& ids, Figures& figures, int index) {
    Connection c(port);
    const std::string host = hostOf(port);
    // Runs on across the client's own games. Together with the index it spreads the reads of the
    // shared games over the slots, so clients do not all ask for the same one.
    long turn = 0;
    const auto timed = [&](const char* kind, const std::string& text) {
        const Clock::time_point start = Clock::now();
        Reply r = c.exchange(text);
        figures.add(kind, msSince(start), r.status);
        ++requestsDone;
        return r;
    };
    while (!stopping) {
        const Reply created =
            timed("post-game",
                  request("POST", "/api/games", R"({"black":"person","white":"person"})", host));
        const json game = json::parse(created.body, nullptr, false);
        // Without a game there is nothing to play on, so the creation is tried again; the failed
        // one is already in the figures.
        if (created.status != 201 || !game.is_object()) continue;
        const std::string own = game["id"];
        for (int k = 0; k < 10 && !stopping; ++k, ++turn) {
            timed("get-game", request("GET", "/api/games/" + ids.get(turn + index), "", host));
            // A cell of a 15 by 15 board. 37 and 225 share no factor, so the ten moves of a game
            // fall on ten different cells. For index 4 and k = 7: 259 + 4 = 263, less 225 is 38,
            // which is x 8, y 2.
            const int cell = (k * 37 + index) % 225;
            timed("post-move", request("POST", "/api/games/" + own + "/moves",
                                       R"({"x":)" + std::to_string(cell % 15) + R"(,"y":)" +
                                           std::to_string(cell / 15) + "}",
                                       host));
            timed("get-engines", request("GET", "/api/engines", "", host));
            timed("get-page", request("GET", k % 2 ? "/" : "/main.js", "", host));
        }
        // Also reached when `stopping` cuts the moves short, so the client closes its game before
        // it ends.
        timed("delete-game", request("DELETE", "/api/games/" + own, "", host));
    }
}

// A client that sends only malformed requests, each of a kind in turn.
void malformedLoop(int port, GameIds& ids, Figures& figures) {
    Connection c(port);
    const std::string host = hostOf(port);
    const std::string longPath = "/api/games/" + std::string(9000, 'x');
    // One counter walks the eight kinds in a fixed cycle, so each kind gets nearly the same number
    // of samples.
    for (long turn = 0; !stopping; ++turn) {
        std::string text;
        const char* kind = "";
        bool fresh = false; // the request leaves the connection unusable: close it after
        switch (turn % 8) {
        case 0:
            kind = "bad-json", text = request("POST", "/api/games", "{\"size\":", host);
            break;
        case 1:
            kind = "bad-move",
            text = request("POST", "/api/games/" + ids.get(turn) + "/moves", R"({"x":"a"})", host);
            break;
        case 2:
            kind = "no-game", text = request("GET", "/api/games/999999999", "", host);
            break;
        case 3:
            kind = "bad-method", text = request("PUT", "/api/games", "{}", host);
            break;
        case 4:
            // Announces 100000 bytes of body and sends one. On a kept connection the server could
            // take the next request for the rest of this body, hence the connection of its own.
            kind = "too-long", fresh = true,
            text = "POST /api/games HTTP/1.1\r\nHost: " + host +
                   "\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n{";
            break;
        case 5:
            kind = "long-path", text = request("GET", longPath, "", host);
            break;
        case 6:
            // Well formed apart from the Host header, which names another site than the loopback
            // address being connected to.
            kind = "bad-host", text = request("GET", "/api/engines", "", "evil.example:80");
            break;
        default:
            kind = "not-http", fresh = true, text = "\x16\x03\x01 hello\r\n\r\n";
            break;
        }
        // Costs nothing when unused, as a Connection opens its socket only in exchange. When used,
        // it is closed at the end of this turn, and being new it is never retried.
        Connection once(port);
        Connection& used = fresh ? once : c;
        const Clock::time_point start = Clock::now();
        const Reply r = used.exchange(text);
        figures.add(kind, msSince(start), r.status);
        ++requestsDone;
    }
}

// The kernel reports VmRSS in kB. Gives 0 when the process is gone.
long rssKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
    return 0;
}

// A process's parent, state and start time from /proc/PID/stat; false when it is gone.
bool processStat(pid_t pid, pid_t& parent, char& state, unsigned long long& start) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(file, text)) return false;
    // The second field is the program name in parentheses, and it may itself contain spaces or
    // parentheses. Only the last closing one surely ends it, so the fields are counted from there:
    // state is the third, parent the fourth.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return false;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    rest >> state >> parent;
    for (int k = 0; k < 17; ++k) rest >> field; // to the 22nd field, the start time
    rest >> start;
    return true;
}

// The board's children now, added to `seen` (pid and start time).
int scanEngines(pid_t board, std::set<std::pair<pid_t, unsigned long long>>& seen) {
    int count = 0;
    DIR* dir = opendir("/proc");
    if (!dir) return 0;
    while (dirent* entry = readdir(dir)) {
        const pid_t pid = std::atoi(entry->d_name);
        pid_t parent;
        char state;
        unsigned long long start;
        // The order matters: the names in /proc that are not numbers give 0 and are skipped, and
        // `parent` has a value only once processStat has succeeded.
        if (pid <= 0 || !processStat(pid, parent, state, start) || parent != board) continue;
        seen.insert({pid, start});
        if (state != 'Z') ++count;
    }
    closedir(dir);
    return count;
}

// A different start time means the pid now belongs to another process. A zombie has already exited
// and only waits to be reaped, so it does not count.
bool stillRunning(pid_t pid, unsigned long long start) {
    pid_t parent;
    char state;
    unsigned long long now;
    return processStat(pid, parent, state, now) && now == start && state != 'Z';
}

// For the setup in main: one request on a connection closed right after it, outside the figures.
Reply once(int port, const std::string& text) {
    Connection c(port);
    return c.exchange(text);
}

} // namespace

int main(int argc, char** argv) {
    const Settings s = parseSettings(argc, argv);
    const bool vorlix = s.engine == "vorlix";
    // The "e" before the second equals sign is the name by which the requests below ask for this
    // engine.
    const std::string engineOption =
        vorlix ? std::string("--engine=e=") + PBRAIN_VORLIX
               : std::string("--engine=e=") + STAND_IN_ENGINE + " --think --step=0";
    Board board(s.board, engineOption);
    if (board.port < 0) return std::fprintf(stderr, "vorlix-board did not start\n"), 1;
    const int port = board.port;
    const std::string host = hostOf(port);
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("engine %s; %d analyses until stopped, %d engine games (turn %d ms), %d event "
                "streams, %d clients (%d of them malformed only), %d s; %u cores, load %.1f\n",
                vorlix ? "pbrain-vorlix"
                       : "stand-in (--think --step=0: marks as fast as it writes)",
                s.analyses, s.games, s.turnMs, s.streams, s.clients, s.malformed, s.seconds,
                std::thread::hardware_concurrency(), load[0]);

    GameIds ids;
    const std::string engineGame =
        R"({"black":"e","white":"e","turnMs":)" + std::to_string(s.turnMs) + "}";
    // The analyses take slots 0 to analyses - 1. Each needs a game first and then an analysis on
    // it; any refusal ends the bench, as the load would not be the one announced.
    for (int k = 0; k < s.analyses; ++k) {
        const Reply created = once(
            port, request("POST", "/api/games",
                          R"({"black":"person","white":"person","moves":[[7,7],[8,8]]})", host));
        const json game = json::parse(created.body, nullptr, false);
        if (created.status != 201)
            return std::fprintf(stderr, "no game: %s\n", created.body.c_str()), 1;
        const std::string id = game["id"];
        const Reply started = once(port, request("POST", "/api/games/" + id + "/analysis",
                                                 R"({"engine":"e","ms":0})", host));
        if (started.status != 202)
            return std::fprintf(stderr, "no analysis: %s\n", started.body.c_str()), 1;
        ids.set(static_cast<std::size_t>(k), id);
    }
    for (int k = 0; k < s.games; ++k) {
        const Reply created = once(port, request("POST", "/api/games", engineGame, host));
        if (created.status != 201)
            return std::fprintf(stderr, "no engine game: %s\n", created.body.c_str()), 1;
        ids.set(static_cast<std::size_t>(s.analyses + k), json::parse(created.body)["id"]);
    }

    // The engine games that end are closed and replaced.
    long gamesPlayed = 0;
    // Uses its own connection and records no latencies, so its requests stay out of the figures.
    std::thread keeper([&] {
        Connection c(port);
        while (!stopping) {
            for (int k = 0; k < s.games && !stopping; ++k) {
                const std::size_t slot = static_cast<std::size_t>(s.analyses + k);
                const std::string id = ids.get(slot);
                const json game = json::parse(
                    c.exchange(request("GET", "/api/games/" + id, "", host)).body, nullptr, false);
                if (!game.is_object() || game.value("status", "") != "over") continue;
                // Between this and the new id being set, streams and clients can still ask for the
                // closed game.
                c.exchange(request("DELETE", "/api/games/" + id, "", host));
                const Reply created = c.exchange(request("POST", "/api/games", engineGame, host));
                // If the creation failed, the slot keeps its old id.
                if (created.status == 201) ids.set(slot, json::parse(created.body)["id"]);
                ++gamesPlayed;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    });

    Figures figures;
    std::vector<std::thread> threads;
    // Streams beyond the number of slots share games: with the defaults, 20 streams over 8 slots
    // put three on each of the first four and two on each of the others.
    for (int k = 0; k < s.streams; ++k)
        threads.emplace_back(streamLoop, port, std::ref(ids), static_cast<std::size_t>(k));
    for (int k = 0; k < s.clients; ++k) {
        if (k < s.malformed)
            threads.emplace_back(malformedLoop, port, std::ref(ids), std::ref(figures));
        else
            threads.emplace_back(clientLoop, port, std::ref(ids), std::ref(figures), k);
    }

    // Every engine seen during the run, which is what the check after SIGTERM goes through.
    std::set<std::pair<pid_t, unsigned long long>> engines;
    std::vector<long> rss;
    const Clock::time_point start = Clock::now();
    long long lastBytes = 0;
    long lastRequests = 0;
    std::printf("\n%6s %8s %8s %10s %16s\n", "time", "RSS MB", "engines", "requests/s",
                "stream KB/s each");
    for (int second = 1; second <= s.seconds; ++second) {
        int running = 0;
        for (int k = 0; k < 5; ++k) {
            // Five scans a second, to catch engines that live only briefly. For second 1 they fall
            // at 200, 400, 600, 800 and 1000 ms. The times are counted from the start, so the time
            // a scan takes does not add up to a drift.
            std::this_thread::sleep_until(start +
                                          std::chrono::milliseconds(second * 1000 - 800 + k * 200));
            running = scanEngines(board.pid, engines);
        }
        rss.push_back(rssKb(board.pid));
        if (second % 5 == 0 || second == s.seconds) {
            const long long bytes = streamBytes;
            const long requests = requestsDone;
            // The last row may cover less than five seconds: with --seconds=62 it covers 2, and
            // the rates are divided by that.
            const double span = second % 5 == 0 ? 5 : second % 5;
            std::printf("%5ds %8.1f %8d %10.0f %16.1f\n", second, rss.back() / 1024.0, running,
                        (requests - lastRequests) / span,
                        s.streams ? (bytes - lastBytes) / span / 1024.0 / s.streams : 0.0);
            std::fflush(stdout);
            lastBytes = bytes;
            lastRequests = requests;
        }
    }
    // Time and bytes are taken together before the threads are told to stop, so the wait for them
    // does not lower the stream rate.
    const double elapsed = msSince(start) / 1000;
    const long long bytes = streamBytes;
    stopping = true;
    for (std::thread& t : threads) t.join();
    // Joined before gamesPlayed is read: it is a plain long that the keeper writes.
    keeper.join();

    figures.print();
    // The first half is left out so that the growth while the load builds up does not widen the
    // range; with 60 samples it starts at the 31st.
    const auto [low, high] =
        std::minmax_element(rss.begin() + static_cast<long>(rss.size() / 2), rss.end());
    std::printf("RSS of the board: %.1f MB at the end, %.1f-%.1f MB over the second half\n",
                rss.back() / 1024.0, *low / 1024.0, *high / 1024.0);
    std::printf("event streams: %.1f KB a second each (%d streams, %.0f s)\n",
                s.streams ? bytes / elapsed / 1024.0 / s.streams : 0.0, s.streams, elapsed);
    std::printf("engine games played to their end and replaced: %ld\n", gamesPlayed);

    // A last look while the engines are still the board's children. Once the board has exited, any
    // survivor gets another parent and a scan by parent would miss it.
    scanEngines(board.pid, engines);
    const Clock::time_point term = Clock::now();
    kill(board.pid, SIGTERM);
    int status = 0;
    // Reaps the board and waits until it has exited, so exitMs covers its whole shutdown.
    waitpid(board.pid, &status, 0);
    const double exitMs = msSince(term);
    int left = 0;
    for (const auto& [pid, started] : engines)
        if (stillRunning(pid, started)) ++left;
    std::printf("SIGTERM: the board exited in %.0f ms (%s %d); engine processes seen %zu, "
                "left running %d\n",
                exitMs, WIFEXITED(status) ? "status" : "signal",
                WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status), engines.size(), left);
    // Engines that outlived the board are killed after they have been counted, so they do not go
    // on using the machine.
    for (const auto& [pid, started] : engines)
        if (stillRunning(pid, started)) kill(pid, SIGKILL);
    // The exit code reflects only engines left running; a missed latency target is printed but
    // does not change it.
    return left == 0 ? 0 : 1;
}
