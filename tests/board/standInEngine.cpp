// A scripted stand-in for a pbrain engine, for the board's tests and benchmark. It speaks the
// protocol well enough to play (it answers the first empty cell) and misbehaves on demand,
// chosen by its arguments:
//   --moves=X,Y/X,Y/...  answer these cells first, in order (then the first empty cells)
//   --stride             answer cells in a scattered order (k * 37 mod cells) instead
//   --delay=MS           wait before each answer
//   --junk=N             answer the N-th request (from 1) with a line that is not a move
//   --occupied=N         answer the N-th request with a taken cell
//   --offboard=N         answer the N-th request with a cell off the board
//   --crash=N            abort() at the N-th request
//   --exit=N             exit(0) at the N-th request
//   --spam=K             write K MESSAGE lines before each answer
//   --report             write a statistics line before each answer
//   --dialect            write before each answer the analysis GUIs' lines: OptiTime, an INFO
//                        block (PV 0 ... PV DONE) with the answer as its best line, a second
//                        line's MESSAGE (2), a Depth | Eval line, REALTIME BEST, and Speed | Node
//   --stamp              write "MESSAGE got=NS" when asked and "MESSAGE sent=NS" just before
//                        the answer (CLOCK_MONOTONIC nanoseconds)
//   --long=N             write a MESSAGE line of N characters before each answer
//   --fork               start a child that sleeps with the same output, and say its pid
//                        ("MESSAGE child=PID")
//   --refuse-start       answer START with ERROR
//   --crash-start        abort() when START comes
//   --silent-start       never answer START (nor anything after it)
//   --ignore-end         keep running after END and after its input ends
//   --log=FILE           append every line it receives to FILE
//   --prefer=X,Y/...     answer the first of these cells that is empty, whenever one is
//   --takeback=take|keep answer TAKEBACK with OK and take the cell back, or keep it
//   --crash-on=WORD      abort() when the command WORD comes
//   --keep-cr            keep the CR of a CR LF line end as part of the line
//   --think[=MS]         think before each answer for MS (default: its INFO timeout_turn),
//                        writing per iteration (every --step=MS, default 50) the realtime
//                        lines (POS, DONE, LOST once, BEST, REFRESH), an INFO DEPTH line and
//                        an iteration line with Depth, Evaluation, Nodes, Time, Speed, Best
//                        and PV; YXSTOP makes it answer at once, END ends it
//   --ignore-stop        with --think: YXSTOP changes nothing
// Whatever its arguments, it takes a position by YXBOARD ... DONE without answering, and
// YXNBEST N makes it search N lines until its INFO timeout_turn or YXSTOP: per depth
// (every --step=MS) and line k (from 1) an INFO block (PV k-1 ... BESTLINE ... PV DONE) and
// "MESSAGE (k) EVAL | DEPTH-SELDEPTH | PV"; line k's first move is the k-th empty cell from
// its usual answer, its evaluation 100 - 40 (k - 1); then it answers line 1's move.
//   with --think --stamp, "MESSAGE best=NS" just before each REALTIME BEST (a new cell each
//   iteration)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Script {
    std::vector<std::pair<int, int>> moves, prefer;
    bool stride = false;
    int delayMs = 0;
    int junkAt = 0, occupiedAt = 0, offboardAt = 0, crashAt = 0, exitAt = 0;
    int spam = 0;
    int longLine = 0;
    bool think = false;
    int thinkMs = 0, stepMs = 50;
    bool ignoreStop = false;
    bool fork = false;
    bool report = false, stamp = false, refuseStart = false, ignoreEnd = false;
    bool crashStart = false, silentStart = false, dialect = false, keepCr = false;
    std::string log, takeback, crashOn;
};

long long monotonicNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

void say(const std::string& line) {
    std::cout << line << "\n" << std::flush;
}

const std::pair<const char*, int Script::*> NUMBER_OPTIONS[] = {
    {"--delay", &Script::delayMs},       {"--junk", &Script::junkAt},
    {"--occupied", &Script::occupiedAt}, {"--offboard", &Script::offboardAt},
    {"--crash", &Script::crashAt},       {"--exit", &Script::exitAt},
    {"--spam", &Script::spam},           {"--long", &Script::longLine},
    {"--think", &Script::thinkMs},       {"--step", &Script::stepMs},
};
const std::pair<const char*, bool Script::*> FLAG_OPTIONS[] = {
    {"--stride", &Script::stride},
    {"--report", &Script::report},
    {"--stamp", &Script::stamp},
    {"--refuse-start", &Script::refuseStart},
    {"--ignore-end", &Script::ignoreEnd},
    {"--fork", &Script::fork},
    {"--think", &Script::think},
    {"--ignore-stop", &Script::ignoreStop},
    {"--crash-start", &Script::crashStart},
    {"--silent-start", &Script::silentStart},
    {"--dialect", &Script::dialect},
    {"--keep-cr", &Script::keepCr},
};

std::vector<std::pair<int, int>> parseCells(const std::string& value) {
    std::vector<std::pair<int, int>> cells;
    std::size_t start = 0;
    while (start < value.size()) {
        std::size_t end = value.find('/', start);
        if (end == std::string::npos) end = value.size();
        const std::string cell = value.substr(start, end - start);
        const std::size_t comma = cell.find(',');
        cells.emplace_back(std::atoi(cell.substr(0, comma).c_str()),
                           std::atoi(cell.substr(comma + 1).c_str()));
        start = end + 1;
    }
    return cells;
}

Script parseArguments(int argc, char** argv) {
    Script s;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        const std::size_t eq = arg.find('=');
        const std::string key = arg.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : arg.substr(eq + 1);
        const int number = value.empty() ? 0 : std::atoi(value.c_str());
        if (key == "--moves") {
            s.moves = parseCells(value);
        } else if (key == "--prefer") {
            s.prefer = parseCells(value);
        } else if (key == "--log") {
            s.log = value;
        } else if (key == "--takeback") {
            s.takeback = value;
        } else if (key == "--crash-on") {
            s.crashOn = value;
        }
        for (const auto& [name, field] : NUMBER_OPTIONS)
            if (key == name) s.*field = number;
        for (const auto& [name, field] : FLAG_OPTIONS)
            if (key == name) s.*field = true;
    }
    return s;
}

long long monotonicMs() {
    return monotonicNs() / 1000000;
}

// Standard input read a line at a time, with a time limit, so that a thinking stand-in
// still hears YXSTOP and END.
class Input {
  public:
    enum Got { line, timeout, end };
    explicit Input(bool keepCr) : keepCr_(keepCr) {}
    Got next(std::string& out, int timeoutMs) {
        for (;;) {
            const std::size_t lf = pending_.find('\n');
            if (lf != std::string::npos) {
                out = pending_.substr(0, lf);
                pending_.erase(0, lf + 1);
                if (!keepCr_ && !out.empty() && out.back() == '\r') out.pop_back();
                return line;
            }
            if (closed_) return end;
            pollfd p{STDIN_FILENO, POLLIN, 0};
            if (poll(&p, 1, timeoutMs) == 0) return timeout;
            char buffer[4096];
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                closed_ = true;
                continue;
            }
            pending_.append(buffer, static_cast<std::size_t>(n));
        }
    }

  private:
    std::string pending_;
    bool closed_ = false;
    bool keepCr_ = false;
};

class StandIn {
  public:
    explicit StandIn(Script script) : s_(std::move(script)), input_(s_.keepCr) {}

    void run() {
        std::string line;
        while (!ended_ && input_.next(line, -1) == Input::line) {
            log(line);
            if (inBoard_) {
                boardLine(line);
                continue;
            }
            if (!command(line)) break;
        }
        if (s_.ignoreEnd)
            for (;;) pause();
    }

  private:
    void log(const std::string& line) {
        if (!s_.log.empty()) std::ofstream(s_.log, std::ios::app) << line << "\n";
    }

    // False on END (unless told to ignore it).
    bool command(const std::string& line) {
        const std::string word = line.substr(0, line.find(' '));
        const std::string rest = line.size() > word.size() ? line.substr(word.size() + 1) : "";
        if (!s_.crashOn.empty() && word == s_.crashOn) std::abort();
        if (word == "START") {
            if (s_.crashStart) std::abort();
            if (s_.silentStart)
                for (;;) pause();
            if (s_.refuseStart) return say("ERROR unsupported size"), true;
            size_ = std::atoi(rest.c_str());
            cells_.assign(static_cast<std::size_t>(size_ * size_), 0);
            say("OK");
        } else if (word == "BEGIN") {
            answer();
        } else if (word == "TURN") {
            place(rest);
            answer();
        } else if (word == "BOARD" || word == "YXBOARD") {
            cells_.assign(cells_.size(), 0);
            inBoard_ = true;
            answerBoard_ = word == "BOARD";
        } else if (word == "YXNBEST") {
            if (!searchLines(std::max(1, std::atoi(rest.c_str())))) return false;
        } else if (word == "RESTART") {
            cells_.assign(cells_.size(), 0);
            say("OK");
        } else if (word == "TAKEBACK" && !s_.takeback.empty()) {
            if (s_.takeback == "take") take(rest);
            say("OK");
        } else if (word == "INFO") {
            if (rest.starts_with("timeout_turn ")) turnMs_ = std::atoi(rest.c_str() + 13);
        } else if (word == "END") {
            return s_.ignoreEnd;
        }
        return true;
    }

    static std::string cellText(std::pair<int, int> c) {
        return std::to_string(c.first) + "," + std::to_string(c.second);
    }
    static std::string pvWord(std::pair<int, int> c) {
        return std::string(1, static_cast<char>('a' + c.first)) + std::to_string(c.second + 1);
    }

    // The empty cells after `from`, in row order, for the stand-in's made-up search.
    std::vector<std::pair<int, int>> emptyCells(std::pair<int, int> from, std::size_t count) {
        std::vector<std::pair<int, int>> cells;
        const int n = size_ * size_;
        for (int k = 1; k <= n && cells.size() < count; ++k) {
            const int cell = (from.second * size_ + from.first + k) % n;
            if (!cells_[static_cast<std::size_t>(cell)])
                cells.push_back({cell % size_, cell / size_});
        }
        while (cells.size() < count) cells.push_back(from);
        return cells;
    }

    // Writes iterations of a made-up search for m until the time is over or YXSTOP comes;
    // false when END came (or the input ended) meanwhile.
    bool think(std::pair<int, int> m) {
        const int ms = s_.thinkMs > 0 ? s_.thinkMs : turnMs_;
        const long long start = monotonicMs(), until = start + ms;
        const auto others = emptyCells(m, 4); // others[0] is searched, [1] lost, [2..3] the PV
        for (int depth = 1;; ++depth) {
            const auto best = s_.stamp && depth % 2 == 0 ? others[0] : m;
            say("MESSAGE REALTIME POS " + cellText(others[0]));
            say("MESSAGE REALTIME DONE " + cellText(others[0]));
            if (depth == 2) say("MESSAGE REALTIME LOST " + cellText(others[1]));
            if (s_.stamp) say("MESSAGE best=" + std::to_string(monotonicNs()));
            say("MESSAGE REALTIME BEST " + cellText(best));
            say("INFO DEPTH " + std::to_string(depth));
            const long long elapsed = std::max(1LL, monotonicMs() - start);
            say("MESSAGE Depth=" + std::to_string(depth) + "-" + std::to_string(depth + 2) +
                ", Evaluation=" + std::to_string(10 * depth) +
                ", Nodes=" + std::to_string(1000 * depth) + ", Time=" + std::to_string(elapsed) +
                "ms, Speed=" + std::to_string(1000 * depth * 1000 / elapsed) +
                ", Best=" + cellText(best) + ", PV=" + pvWord(best) + " " + pvWord(others[2]) +
                " " + pvWord(others[3]));
            say("MESSAGE REALTIME REFRESH");
            say("MESSAGE REALTIME POS " + cellText(m));
            for (;;) {
                const long long now = monotonicMs();
                if (now >= until) return true;
                std::string line;
                const auto got = input_.next(
                    line, static_cast<int>(std::min<long long>(until - now, s_.stepMs)));
                if (got == Input::timeout) break;
                if (got == Input::end) return false;
                log(line);
                if (line == "END") return false;
                if (line == "YXSTOP" && !s_.ignoreStop) return true;
            }
        }
    }

    static std::string upperPvWord(std::pair<int, int> c) {
        return std::string(1, static_cast<char>('A' + c.first)) + std::to_string(c.second + 1);
    }

    // YXNBEST: `lines` lines of a made-up search, one depth per step, in the analysis GUIs'
    // lines, until the time is over or YXSTOP comes; then line 1's move. False when END came
    // (or the input ended) meanwhile.
    bool searchLines(int lines) {
        const std::pair<int, int> m = choose();
        auto cells = emptyCells(m, static_cast<std::size_t>(lines + 1));
        cells.insert(cells.begin(), m); // cells[k]: line k's move; the last two end every line
        const auto tail = std::vector(cells.end() - 2, cells.end());
        const long long start = monotonicMs(), until = start + turnMs_;
        for (int depth = 1;; ++depth) {
            for (int k = 0; k < lines; ++k) {
                const std::vector<std::pair<int, int>> pv = {cells[static_cast<std::size_t>(k)],
                                                             tail[0], tail[1]};
                const int eval = 100 - 40 * k;
                const long long elapsed = std::max(1LL, monotonicMs() - start);
                const std::string nodes = std::to_string(1000LL * depth * (k + 1));
                for (const std::string& line : std::initializer_list<std::string>{
                         "INFO PV " + std::to_string(k), "INFO NUMPV " + std::to_string(lines),
                         "INFO DEPTH " + std::to_string(depth),
                         "INFO SELDEPTH " + std::to_string(depth + 4), "INFO NODES " + nodes,
                         "INFO TOTALNODES " + nodes, "INFO TOTALTIME " + std::to_string(elapsed),
                         "INFO SPEED " + std::to_string(1000000LL * depth / elapsed),
                         "INFO EVAL " + std::to_string(eval), std::string("INFO WINRATE 0.6"),
                         "INFO BESTLINE " + cellText(pv[0]) + " " + cellText(pv[1]) + " " +
                             cellText(pv[2]),
                         std::string("INFO PV DONE")})
                    say(line);
                say("MESSAGE (" + std::to_string(k + 1) + ") " + std::to_string(eval) + " | " +
                    std::to_string(depth) + "-" + std::to_string(depth + 4) + " | " +
                    upperPvWord(pv[0]) + " " + upperPvWord(pv[1]) + " " + upperPvWord(pv[2]));
            }
            say("MESSAGE REALTIME BEST " + cellText(m));
            for (;;) {
                const long long now = monotonicMs();
                if (now >= until) return say(cellText(m)), true;
                std::string line;
                const auto got = input_.next(
                    line, static_cast<int>(std::min<long long>(until - now, s_.stepMs)));
                if (got == Input::timeout) break;
                if (got == Input::end) return false;
                log(line);
                if (line == "END") return false;
                if (line == "YXSTOP") return say(cellText(m)), true;
            }
        }
    }

    // The analysis GUIs' lines of a made-up search whose best line begins with m.
    void sayDialect(std::pair<int, int> m) {
        const std::string upperPv =
            std::string(1, static_cast<char>('A' + m.first)) + std::to_string(m.second + 1);
        say("MESSAGE OptiTime 1477ms | MaxTime 1970ms");
        for (const char* line :
             {"INFO PV 0", "INFO NUMPV 1", "INFO DEPTH 22", "INFO SELDEPTH 27", "INFO NODES 388651",
              "INFO TOTALNODES 1409083", "INFO TOTALTIME 977", "INFO SPEED 1442254",
              "INFO EVAL 828", "INFO WINRATE 0.964838"})
            say(line);
        say("INFO BESTLINE " + cellText(m));
        say("INFO PV DONE");
        say("MESSAGE (2) 680 | 22-30 | J8 G8 G10");
        say("MESSAGE Depth 21-43 | Eval 552 | Time 819ms | " + upperPv);
        say("MESSAGE REALTIME BEST " + cellText(m));
        say("MESSAGE Speed 1426K | Depth 22-27 | Eval 828 | Node 1573K | Time 1103ms");
    }

    void boardLine(const std::string& line) {
        if (line.starts_with("DONE")) {
            inBoard_ = false;
            if (answerBoard_) answer();
            return;
        }
        place(line);
    }

    void place(const std::string& cell) {
        const std::size_t comma = cell.find(',');
        if (comma == std::string::npos) return;
        const int x = std::atoi(cell.substr(0, comma).c_str());
        const int y = std::atoi(cell.substr(comma + 1).c_str());
        if (x >= 0 && y >= 0 && x < size_ && y < size_) {
            cells_[static_cast<std::size_t>(y * size_ + x)] = 1;
            last_ = {x, y};
        }
    }

    void take(const std::string& cell) {
        const std::size_t comma = cell.find(',');
        if (comma == std::string::npos) return;
        const int x = std::atoi(cell.substr(0, comma).c_str());
        const int y = std::atoi(cell.substr(comma + 1).c_str());
        if (x >= 0 && y >= 0 && x < size_ && y < size_)
            cells_[static_cast<std::size_t>(y * size_ + x)] = 0;
    }

    std::pair<int, int> choose() {
        for (const auto& m : s_.prefer)
            if (m.first >= 0 && m.second >= 0 && m.first < size_ && m.second < size_ &&
                !cells_[static_cast<std::size_t>(m.second * size_ + m.first)])
                return m;
        while (next_ < s_.moves.size()) {
            const auto m = s_.moves[next_++];
            if (!cells_[static_cast<std::size_t>(m.second * size_ + m.first)]) return m;
        }
        const int n = size_ * size_;
        for (int k = 0; k < n; ++k) {
            const int cell = s_.stride ? (k * 37) % n : k;
            if (!cells_[static_cast<std::size_t>(cell)]) return {cell % size_, cell / size_};
        }
        return {0, 0};
    }

    void answer() {
        ++requests_;
        if (s_.stamp) say("MESSAGE got=" + std::to_string(monotonicNs()));
        if (requests_ == s_.crashAt) std::abort();
        if (requests_ == s_.exitAt) std::exit(0);
        if (s_.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(s_.delayMs));
        for (int k = 0; k < s_.spam; ++k) say("MESSAGE spam line " + std::to_string(k));
        if (s_.longLine > 0)
            say("MESSAGE " + std::string(static_cast<std::size_t>(s_.longLine), 'x'));
        if (s_.report)
            say("MESSAGE Nodes=1200, Time=3ms, speed=400000, depth=4-6, Evaluation=" +
                std::to_string(10 * requests_));
        std::pair<int, int> m = choose();
        if (s_.dialect) sayDialect(m);
        if (requests_ == s_.junkAt) return say("I think so");
        if (requests_ == s_.occupiedAt) m = last_;
        if (requests_ == s_.offboardAt) m = {size_, 0};
        cells_[static_cast<std::size_t>(std::min(m.second, size_ - 1) * size_ +
                                        std::min(m.first, size_ - 1))] = 1;
        if (s_.think && !think(m)) {
            ended_ = true;
            return;
        }
        if (s_.stamp) say("MESSAGE sent=" + std::to_string(monotonicNs()));
        say(std::to_string(m.first) + "," + std::to_string(m.second));
    }

    Script s_;
    int size_ = 15;
    std::vector<char> cells_ = std::vector<char>(15 * 15, 0);
    std::pair<int, int> last_{0, 0};
    std::size_t next_ = 0;
    int requests_ = 0;
    bool inBoard_ = false;
    bool answerBoard_ = true; // BOARD is answered, YXBOARD not
    bool ended_ = false;
    int turnMs_ = 5000;
    Input input_;
};

} // namespace

int main(int argc, char** argv) {
    say("MESSAGE stand-in engine ready");
    Script script = parseArguments(argc, argv);
    if (script.fork) {
        const pid_t child = fork();
        if (child == 0) {
            sleep(600);
            _exit(0);
        }
        say("MESSAGE child=" + std::to_string(child));
    }
    StandIn(std::move(script)).run();
    return 0;
}
