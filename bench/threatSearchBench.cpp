#include "AI/alphaBeta.h"
#include "AI/board.h"
#include "AI/searchContext.h"
#include "AI/threats/threatDetection.h"
#include "AI/threats/threatSearch.h"
#include "protocol/settings.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// The benchmark's own search context, in static storage.
namespace {
SearchContext ctx;
Rules& rules = ctx.rules;
} // namespace

namespace {

struct ThreatPosition {
    const char* name;
    int rule; // 0 freestyle, 1 exact five, 2 Renju
    int size;
    const char* moves; // x,y in play order, the first player's first
};

const ThreatPosition POSITIONS[] = {
    // A sharp 15 x 15 middle game of 20 stones with threes on both sides but no
    // win by fours: the common case at every move of a game.
    {"sharp", 0, 15,
     "6,6 7,5 8,6 7,6 6,7 5,7 7,7 8,7 9,7 6,8 7,8 8,8 5,9 9,8 8,9 7,9 10,9 9,10 6,10 4,10"},
    // A denser middle game of 28 stones from self-play, many fours to try and
    // no win for the side to move: the slowest no-win search of that game.
    {"dense", 0, 15,
     "7,7 8,8 7,9 6,8 7,8 7,10 8,7 6,7 6,9 9,6 5,9 4,9 7,6 7,5 6,5 9,8 5,10 4,11 5,8 5,7 "
     "4,7 9,7 9,5 9,9 9,10 10,8 8,6 10,7"},
    // Renju middle game: every first-player four and block goes through the
    // forbidden-move test.
    {"renju", 2, 15, "8,5 6,5 7,6 8,6 7,7 6,7 8,7 9,7 5,8 7,8 8,8 7,9 9,9 10,10"},
    // The largest window: 400 cells to scan at every node.
    {"board20", 0, 20,
     "9,9 11,8 11,9 10,9 10,10 9,10 11,10 12,10 9,11 10,11 12,11 8,12 11,12 12,12"},
    // A forced win by continuous fours: a four, its forced block, then an open four.
    {"winByFours", 0, 15, "5,5 4,4 6,6 12,3 7,7 3,12 8,10 12,12 8,11 2,7 10,8 7,2 11,8 13,7"},
    // A forced win that needs all five levels of the side to move's search.
    {"winDeep", 0, 15, "6,6 14,0 3,7 12,0 7,9 14,2 3,10 14,14 3,11 12,14 5,11 14,12 7,11 13,7"},
};

Board boardOf(const ThreatPosition& position) {
    rules.exactFive = position.rule == 1;
    rules.renjuRule = position.rule == 2;
    rules.searchWindow = SearchWindow{0, 0, position.size};
    Board board{};
    const char* p = position.moves;
    int colour = 1;
    while (*p != 0) {
        char* end;
        const int x = static_cast<int>(std::strtol(p, &end, 10));
        const int y = static_cast<int>(std::strtol(end + 1, &end, 10));
        board.cells[boardIndex(x, y)] = colour;
        ++board.count;
        colour = -colour;
        p = *end == ' ' ? end + 1 : end;
    }
    return board;
}

// The driver's calls: depth 8 for the side to move, depth 7 for the opponent.
void threatSearchAt(benchmark::State& state, const ThreatPosition& position, bool opponent) {
    Board board = boardOf(position);
    ctx.search.searchStopped = false;
    const int attacker = colourToMove(board) * (opponent ? -1 : 1);
    const int depth = opponent ? 7 : 8;
    int result = 0;
    for (auto _ : state) {
        result = threatSearch(ctx, board, 1, attacker, depth);
        benchmark::DoNotOptimize(result);
    }
    const int n = rules.searchWindow.side;
    state.SetLabel(result < n * n    ? "win at " + std::to_string(result)
                   : result == n * n ? std::string("no win")
                                     : std::string("undecided"));
}

void findFourThreatsAt(benchmark::State& state, const ThreatPosition& position) {
    Board board = boardOf(position);
    LineBoard lines;
    buildLineBoard(rules, lines, board);
    for (auto _ : state) {
        benchmark::DoNotOptimize(findFourThreats(rules, lines, 1));
        benchmark::DoNotOptimize(findFourThreats(rules, lines, -1));
    }
}

const bool registered = [] {
    for (const ThreatPosition& position : POSITIONS) {
        benchmark::RegisterBenchmark((std::string("threatSearch/own/") + position.name).c_str(),
                                     threatSearchAt, position, false)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(
            (std::string("threatSearch/opponent/") + position.name).c_str(), threatSearchAt,
            position, true)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("findFourThreats/bothColours/dense", findFourThreatsAt,
                                 POSITIONS[1]);
    return true;
}();

} // namespace
