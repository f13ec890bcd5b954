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
//   --stamp              write "MESSAGE got=NS" when asked and "MESSAGE sent=NS" just before
//                        the answer (CLOCK_MONOTONIC nanoseconds)
//   --refuse-start       answer START with ERROR
//   --ignore-end         keep running after END and after its input ends
//   --log=FILE           append every line it receives to FILE
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Script {
    std::vector<std::pair<int, int>> moves;
    bool stride = false;
    int delayMs = 0;
    int junkAt = 0, occupiedAt = 0, offboardAt = 0, crashAt = 0, exitAt = 0;
    int spam = 0;
    bool report = false, stamp = false, refuseStart = false, ignoreEnd = false;
    std::string log;
};

long long monotonicNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

void say(const std::string& line) {
    std::cout << line << "\n" << std::flush;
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
            std::size_t start = 0;
            while (start < value.size()) {
                std::size_t end = value.find('/', start);
                if (end == std::string::npos) end = value.size();
                const std::string cell = value.substr(start, end - start);
                const std::size_t comma = cell.find(',');
                s.moves.emplace_back(std::atoi(cell.substr(0, comma).c_str()),
                                     std::atoi(cell.substr(comma + 1).c_str()));
                start = end + 1;
            }
        } else if (key == "--stride")
            s.stride = true;
        else if (key == "--delay")
            s.delayMs = number;
        else if (key == "--junk")
            s.junkAt = number;
        else if (key == "--occupied")
            s.occupiedAt = number;
        else if (key == "--offboard")
            s.offboardAt = number;
        else if (key == "--crash")
            s.crashAt = number;
        else if (key == "--exit")
            s.exitAt = number;
        else if (key == "--spam")
            s.spam = number;
        else if (key == "--report")
            s.report = true;
        else if (key == "--stamp")
            s.stamp = true;
        else if (key == "--refuse-start")
            s.refuseStart = true;
        else if (key == "--ignore-end")
            s.ignoreEnd = true;
        else if (key == "--log")
            s.log = value;
    }
    return s;
}

class StandIn {
  public:
    explicit StandIn(Script script) : s_(std::move(script)) {}

    void run() {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!s_.log.empty()) std::ofstream(s_.log, std::ios::app) << line << "\n";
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
    // False on END (unless told to ignore it).
    bool command(const std::string& line) {
        const std::string word = line.substr(0, line.find(' '));
        const std::string rest = line.size() > word.size() ? line.substr(word.size() + 1) : "";
        if (word == "START") {
            if (s_.refuseStart) return say("ERROR unsupported size"), true;
            size_ = std::atoi(rest.c_str());
            cells_.assign(static_cast<std::size_t>(size_ * size_), 0);
            say("OK");
        } else if (word == "BEGIN") {
            answer();
        } else if (word == "TURN") {
            place(rest);
            answer();
        } else if (word == "BOARD") {
            cells_.assign(cells_.size(), 0);
            inBoard_ = true;
        } else if (word == "RESTART") {
            cells_.assign(cells_.size(), 0);
            say("OK");
        } else if (word == "END") {
            return s_.ignoreEnd;
        }
        return true;
    }

    void boardLine(const std::string& line) {
        if (line.starts_with("DONE")) {
            inBoard_ = false;
            answer();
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

    std::pair<int, int> choose() {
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
        if (s_.report)
            say("MESSAGE Nodes=1200, Time=3ms, speed=400000, depth=4-6, Evaluation=" +
                std::to_string(10 * requests_));
        std::pair<int, int> m = choose();
        if (requests_ == s_.junkAt) return say("I think so");
        if (requests_ == s_.occupiedAt) m = last_;
        if (requests_ == s_.offboardAt) m = {size_, 0};
        cells_[static_cast<std::size_t>(std::min(m.second, size_ - 1) * size_ +
                                        std::min(m.first, size_ - 1))] = 1;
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
};

} // namespace

int main(int argc, char** argv) {
    say("MESSAGE stand-in engine ready");
    StandIn(parseArguments(argc, argv)).run();
    return 0;
}
