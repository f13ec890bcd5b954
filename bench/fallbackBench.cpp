// fallbackMove on 15 x 15 middle games, with the clock seed fixed so that
// every run picks the same cell.
#include "AI/fallback.h"
#include "AI/random.h"
#include "protocol/settings.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// The benchmark's own Rules.
namespace {
Rules rules;
} // namespace

namespace {

// 'X' +1, 'O' -1, rows top first.
Board boardOf(const std::vector<std::string>& rows) {
    Board board{};
    rules.searchWindow.side = static_cast<int>(rows.size());
    for (int j = 0; j < rules.searchWindow.side; ++j)
        for (int i = 0; i < rules.searchWindow.side; ++i) {
            const int v = rows[j][i] == 'X' ? 1 : rows[j][i] == 'O' ? -1 : 0;
            board.cells[boardIndex(i, j)] = v;
            board.count += v != 0;
        }
    return board;
}

// A 40-stone middle game around the centre, +1 to move, with threes and
// blocked fours for both sides.
const std::vector<std::string> MIDDLE_GAME = {
    "...............", // 0
    "...............", // 1
    "...............", // 2
    "....O..X.......", // 3
    ".....X.O.......", // 4
    "....OXXO.X.....", // 5
    "....XOOXO......", // 6
    "...XOXXXOO.....", // 7
    "....OXOXO.X....", // 8
    "...O.XO.OX.....", // 9
    "....X..XOO.....", // 10
    "......X..X.....", // 11
    ".....O.........", // 12
    "......O........", // 13
    "...............", // 14
};

void fallbackMiddleGame(benchmark::State& state) {
    rules.renjuRule = state.range(0) != 0;
    Board board = boardOf(MIDDLE_GAME);
    setFixedSeed(1);
    for (auto _ : state) benchmark::DoNotOptimize(fallbackMove(rules, board));
    clearFixedSeed();
    rules.renjuRule = false;
}

} // namespace

BENCHMARK(fallbackMiddleGame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
