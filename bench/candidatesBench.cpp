#include "AI/candidates.h"
#include "AI/searchContext.h"

#include "protocol/settings.h"

#include <benchmark/benchmark.h>

// The benchmark's own search context, in static storage.
namespace {
SearchContext ctx;
Rules& rules = ctx.rules;
} // namespace

namespace {

struct Cell {
    int i, j;
};

// A 15 x 15 middle game of 40 stones spread over the centre, in play order
// (+1 first): many lines of both colours cross, so a change reaches about as
// many cells as in a real search.
constexpr Cell MIDDLE_GAME[] = {
    {10, 11}, {10, 10}, {11, 6}, {5, 11}, {10, 5}, {4, 10}, {7, 5},  {4, 11}, {3, 9},  {3, 11},
    {4, 3},   {3, 6},   {6, 3},  {10, 8}, {10, 6}, {7, 10}, {3, 4},  {10, 7}, {9, 11}, {4, 7},
    {8, 6},   {11, 7},  {4, 9},  {9, 4},  {3, 3},  {6, 6},  {3, 10}, {9, 9},  {6, 7},  {8, 4},
    {7, 8},   {4, 5},   {6, 4},  {6, 10}, {5, 9},  {7, 7},  {5, 6},  {3, 8},  {7, 9},  {4, 4},
};
// Empty cells in the thick of it where the search tries its moves.
constexpr Cell TRIED[] = {{5, 5}, {5, 7}, {5, 8}, {6, 5}, {6, 8}, {6, 9}, {7, 6}, {8, 5}};

Board middleGame() {
    rules.searchWindow = SearchWindow{0, 0, 15};
    rules.exactFive = false;
    rules.renjuRule = false;
    Board board{};
    for (const Cell& c : MIDDLE_GAME) {
        board.cells[boardIndex(c.i, c.j)] = colourToMove(board);
        ++board.count;
    }
    return board;
}

// One stone placed or taken away since the previous call, as between a node
// and its child or its next sibling.
void BM_ScoreCandidatesAfterOneChange(benchmark::State& state) {
    Board board = middleGame();
    clearCandidateTables(ctx.candidates, rules);
    scoreCandidates(ctx.candidates, rules, board);
    size_t k = 0;
    bool placed = false;
    for (auto _ : state) {
        const Cell c = TRIED[k];
        int32_t& cell = board.cells[boardIndex(c.i, c.j)];
        if (placed) {
            cell = 0;
            --board.count;
            k = (k + 1) % std::size(TRIED);
        } else {
            cell = colourToMove(board);
            ++board.count;
        }
        placed = !placed;
        scoreCandidates(ctx.candidates, rules, board);
        benchmark::DoNotOptimize(ctx.candidates.candidateScores);
    }
}
BENCHMARK(BM_ScoreCandidatesAfterOneChange);

// The first call of a search: every stone counts as changed.
void BM_ScoreCandidatesFromZeroedTables(benchmark::State& state) {
    Board board = middleGame();
    for (auto _ : state) {
        clearCandidateTables(ctx.candidates, rules);
        scoreCandidates(ctx.candidates, rules, board);
        benchmark::DoNotOptimize(ctx.candidates.candidateScores);
    }
}
BENCHMARK(BM_ScoreCandidatesFromZeroedTables);

void BM_ScoreCandidatesUnchangedBoard(benchmark::State& state) {
    Board board = middleGame();
    clearCandidateTables(ctx.candidates, rules);
    scoreCandidates(ctx.candidates, rules, board);
    for (auto _ : state) {
        scoreCandidates(ctx.candidates, rules, board);
        benchmark::DoNotOptimize(ctx.candidates.candidateScores);
    }
}
BENCHMARK(BM_ScoreCandidatesUnchangedBoard);

} // namespace
