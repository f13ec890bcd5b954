#include "AI/patterns/evaluation.h"
#include "AI/searchContext.h"

#include <benchmark/benchmark.h>

#include <cstring>

// The benchmark's own search context, in static storage.
namespace {
SearchContext ctx;
Rules& rules = ctx.rules;
} // namespace

namespace {

// A 15 x 15 middle game of 40 stones, twenty of each colour (X = +1, O = -1).
constexpr const char* MIDDLE_GAME[15] = {
    "...............", //
    "...............", //
    "..............X", //
    "...........O.X.", //
    "........X.OX.O.", //
    ".......X.XXOOX.", //
    ".....X..OOXX..O", //
    "....O..X.XXOXXO", //
    "......XXOX.OOO.", //
    ".........OO..O.", //
    "........O......", //
    "........X....O.", //
    "...............", //
    "...............", //
    "...............", //
};

// Empty cells inside the fight, where the search places its trial stones.
constexpr int TRIAL_CELLS[][2] = {{6, 6},  {8, 10}, {9, 8},  {5, 8},
                                  {4, 12}, {10, 9}, {6, 12}, {7, 8}};
constexpr int TRIALS = sizeof TRIAL_CELLS / sizeof TRIAL_CELLS[0];

void loadMiddleGame(Board& board) {
    rules.searchWindow.side = 15;
    std::memset(&board, 0, sizeof board);
    for (int i = 0; i < 15; ++i)
        for (int j = 0; j < 15; ++j) {
            const char c = MIDDLE_GAME[i][j];
            if (c == '.') continue;
            board.cells[boardIndex(i, j)] = c == 'X' ? 1 : -1;
            ++board.count;
        }
}

// One stone placed or taken away since the previous call, as at the leaves of
// the search: the calls alternate between placing a trial stone and removing it.
void BM_EvaluateAfterOneChange(benchmark::State& state) {
    static Board board;
    loadMiddleGame(board);
    clearEvaluationCaches(ctx.evaluation);
    evaluate(ctx.evaluation, rules, board, 1, 0);
    int step = 0;
    for (auto _ : state) {
        const int t = (step >> 1) % TRIALS;
        const int idx = boardIndex(TRIAL_CELLS[t][0], TRIAL_CELLS[t][1]);
        const int colour = (t & 1) ? -1 : 1;
        board.cells[idx] = (step & 1) ? 0 : colour;
        // The cache colour stays +1: plyParity follows the mover's colour.
        benchmark::DoNotOptimize(
            evaluate(ctx.evaluation, rules, board, colour, colour == 1 ? 0 : 1));
        ++step;
    }
}
BENCHMARK(BM_EvaluateAfterOneChange);

// The first evaluation of a search: every stone is classified.
void BM_EvaluateFromScratch(benchmark::State& state) {
    static Board board;
    loadMiddleGame(board);
    for (auto _ : state) {
        clearEvaluationCaches(ctx.evaluation);
        benchmark::DoNotOptimize(evaluate(ctx.evaluation, rules, board, 1, 0));
    }
}
BENCHMARK(BM_EvaluateFromScratch);

// An unchanged position: only the passes over the window and the score.
void BM_EvaluateUnchanged(benchmark::State& state) {
    static Board board;
    loadMiddleGame(board);
    clearEvaluationCaches(ctx.evaluation);
    evaluate(ctx.evaluation, rules, board, 1, 0);
    for (auto _ : state) benchmark::DoNotOptimize(evaluate(ctx.evaluation, rules, board, 1, 0));
}
BENCHMARK(BM_EvaluateUnchanged);

} // namespace
