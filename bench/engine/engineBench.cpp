// vorlix-bench: the whole-engine benchmark, on the search alone. Default
// mode searches a fixed suite of positions under a time control of a fixed
// budget each, as a move request does; `search` runs one deterministic search;
// `signature` sums the nodes of a fixed list of them.
#include "bench/engine/deterministicSearch.h"

#include "AI/AIx.h"
#include "AI/searchControl.h"
#include "AI/searchListener.h"
#include "AI/searchRequest.h"
#include "AI/transposition.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int SUITE_BUDGET_MS = 1000;

struct BenchPosition {
    const char* name;
    int rule; // as INFO rule: 0 freestyle, 1 exact five, 2 Renju
    int size;
    const char* moves; // x,y words in play order, the first player's first
};

// The timed suite.
const BenchPosition SUITE[] = {
    // An early opening: few stones, wide and shallow trees, scoring dominated.
    {"opening", 0, 15, "7,7 8,8 8,6 6,8 9,7"},
    // A sharp middle game: the second player has an open three on a diagonal
    // that the first player must answer, with closed threes on both sides.
    {"sharp", 0, 15,
     "6,6 7,5 8,6 7,6 6,7 5,7 7,7 8,7 9,7 6,8 7,8 8,8 5,9 9,8 8,9 7,9 10,9 9,10 6,10 4,10"},
    // Renju middle game with the first player to move: forbidden cells cut its
    // candidates, the exact-five classification runs for its stones.
    {"renju", 2, 15, "8,5 6,5 7,6 8,6 7,7 6,7 8,7 9,7 5,8 7,8 8,8 7,9 9,9 10,10"},
    // The largest board: 400 cells to scan at every node, an open three to stop.
    {"board20", 0, 20,
     "9,9 11,8 11,9 10,9 10,10 9,10 11,10 12,10 9,11 10,11 12,11 8,12 11,12 12,12"},
    // A forced win for the side to move by two open threes: not by fours, so
    // the alpha-beta search has to find it and stop deepening on its value.
    {"winByThrees", 0, 15, "6,7 3,3 7,7 12,2 8,5 2,12 8,6 12,12 11,11 4,9"},
    // A forced win by continuous fours: a four, its forced block, then an open four.
    {"winByFours", 0, 15, "5,5 4,4 6,6 12,3 7,7 3,12 8,10 12,12 8,11 2,7 10,8 7,2 11,8 13,7"},
};

void printSearchLine(const SearchReport& r, int size) {
    std::printf("move=%d,%d nodes=%d eval=%d depth=%d-%d\n", r.move % size, r.move / size, r.nodes,
                r.evaluation, r.depthFrom, r.depthTo);
    std::fflush(stdout);
}

int runSearch(int argc, char** argv) {
    int rule = 0, size = 15, seed = 1, depth = MAX_DEPTH, threads = 1;
    std::string moves;
    for (int k = 2; k < argc; ++k) {
        const std::string arg = argv[k];
        auto value = [&](int& out) {
            if (k + 1 >= argc) return false;
            out = std::atoi(argv[++k]);
            return true;
        };
        bool ok = true;
        if (arg == "--rule")
            ok = value(rule);
        else if (arg == "--size")
            ok = value(size);
        else if (arg == "--seed")
            ok = value(seed);
        else if (arg == "--depth")
            ok = value(depth);
        else if (arg == "--threads")
            ok = value(threads);
        else
            moves += (moves.empty() ? "" : " ") + arg;
        if (!ok) {
            std::fprintf(stderr, "missing value after %s\n", arg.c_str());
            return 2;
        }
    }
    std::vector<int> cells;
    if (rule < 0 || rule > 2 || size < MIN_BOARD_SIDE || size > MAX_BOARD_SIDE || depth < 0 ||
        !parseMoves(moves.c_str(), size, cells)) {
        std::fprintf(stderr, "usage: vorlix-bench search --rule R --size N --seed S --depth D "
                             "x,y x,y ...\n");
        return 2;
    }
    threads = std::clamp(threads, 1, MAX_SEARCH_THREADS);
    const int64_t start = tickMs();
    const SearchReport r = deterministicSearch(rule, size, seed, depth, cells, threads);
    const int64_t ms = tickMs() - start;
    printSearchLine(r, size);
    // On stderr, so that the line compared between builds stays the same.
    std::fprintf(stderr, "threads=%d ms=%lld\n", threads, static_cast<long long>(ms));
    return 0;
}

int runSignature() {
    const int64_t total = signatureNodes(); // one thread's
    if (total < 0) return 2;
    std::printf("signature %lld\n", static_cast<long long>(total));
    return 0;
}

const char* endName(SearchEnd end) {
    switch (end) {
    case SearchEnd::Fallback:
        return "fallback";
    case SearchEnd::ThreatWin:
        return "threat win";
    case SearchEnd::NoCandidate:
        return "no candidate";
    default:
        return "";
    }
}

// The suite's search control, kept as the engine keeps its own.
SearchControl suiteControl;

int runSuite(int threads) {
    // Fault the whole table in first, as it is after the first moves of a
    // game, so that the figures measure the search rather than the kernel.
    clearWholeTable();
    threads = std::clamp(threads, 1, MAX_SEARCH_THREADS);
    std::printf("threads: %d\n", threads);
    std::printf("%-12s %-5s %-6s %10s %10s %8s %9s %s\n", "position", "rule", "move", "nodes",
                "nodes/s", "depth", "eval", "ms");
    int64_t nodes15 = 0, ms15 = 0, nodesAll = 0, msAll = 0;
    for (const BenchPosition& p : SUITE) {
        std::vector<int> cells;
        if (!parseMoves(p.moves, p.size, cells)) return 2;
        SearchRequest request = positionRequest(p.rule, p.size, cells, MAX_DEPTH, threads);
        request.timeBudget = SUITE_BUDGET_MS;
        request.softBudget = SUITE_BUDGET_MS / 4;
        ReportKeeper listener;
        const int64_t start = tickMs();
        startSearchControl(suiteControl, request.timeBudget, request.softBudget);
        chooseMove(benchContext, request, suiteControl, listener);
        waitSearchControl(suiteControl);
        const int64_t ms = tickMs() - start;
        const SearchReport& r = listener.report;
        const int64_t speed = ms > 0 ? static_cast<int64_t>(r.nodes) * 1000 / ms : 0;
        char move[16], depth[16];
        std::snprintf(move, sizeof move, "%d,%d", r.move % p.size, r.move / p.size);
        if (r.end == SearchEnd::Reported)
            std::snprintf(depth, sizeof depth, "%d-%d", r.depthFrom, r.depthTo);
        else
            std::snprintf(depth, sizeof depth, "-");
        std::printf("%-12s %-5d %-6s %10d %10lld %8s %9d %lld %s\n", p.name, p.rule, move, r.nodes,
                    static_cast<long long>(speed), depth, r.evaluation, static_cast<long long>(ms),
                    endName(r.end));
        std::fflush(stdout);
        nodesAll += r.nodes;
        msAll += ms;
        if (p.size == 15) nodes15 += r.nodes, ms15 += ms;
    }
    std::printf("total nodes/s: %lld (15x15 positions: %lld)\n",
                static_cast<long long>(msAll > 0 ? nodesAll * 1000 / msAll : 0),
                static_cast<long long>(ms15 > 0 ? nodes15 * 1000 / ms15 : 0));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "search") == 0) return runSearch(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--threads") == 0) return runSuite(std::atoi(argv[2]));
    if (argc >= 2 && std::strcmp(argv[1], "signature") == 0) return runSignature();
    if (argc >= 2) {
        std::fprintf(stderr, "usage: vorlix-bench [--threads N | search [--threads N] ... | "
                             "signature]\n");
        return 2;
    }
    return runSuite(1);
}
