#include "manager/game.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using manager::Game;
using manager::Move;
using manager::Rule;

// A Renju game on the largest Renju board (20x20) of up to `stones` moves, drawn at random from the
// cells within `spread` of the centre, keeping only moves that are allowed and do not end the game.
Game randomGame(int stones, int spread, unsigned seed) {
    Game g;
    g.size = manager::MAX_RENJU_SIZE;
    g.rule = Rule::renju;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> offset(-spread, spread);
    const int centre = manager::MAX_RENJU_SIZE / 2;
    for (int tries = 0; int(g.moves.size()) < stones && tries < 100000; ++tries) {
        const Move m{centre + offset(random), centre + offset(random)};
        if (!manager::refusal(g, m).empty()) continue;
        Game next = g;
        manager::play(next, m);
        if (!manager::isOver(next)) g = next;
    }
    return g;
}

// Positions with black to move: the server asks for their forbidden cells after every move.
const Game& position(int index) {
    static const Game positions[] = {
        randomGame(2, 1, 1),     // the opening: nearly every line empty
        randomGame(40, 5, 7),    // a middle game around the centre, no foul yet
        randomGame(120, 8, 11),  // a crowded centre: two forbidden cells
        randomGame(300, 10, 13), // three quarters full: eight forbidden cells
    };
    return positions[index];
}

void forbiddenCellsOf20x20(benchmark::State& state) {
    const Game& g = position(int(state.range(0)));
    size_t found = 0;
    for (auto _ : state) {
        const auto cells = manager::forbiddenCells(g);
        found = cells.size();
        benchmark::DoNotOptimize(cells.data());
    }
    state.counters["stones"] = double(g.moves.size());
    state.counters["forbidden"] = double(found);
}
BENCHMARK(forbiddenCellsOf20x20)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// One judged move, with the copy of the game: the refusal (with its forbidden-move test) and
// the five check.
void playOn20x20(benchmark::State& state) {
    const Game& g = position(int(state.range(0)));
    Move m{0, 0};
    for (int k = 0; k < g.size * g.size && !manager::refusal(g, m).empty(); ++k)
        m = {k % g.size, k / g.size};
    for (auto _ : state) {
        Game next = g;
        manager::play(next, m);
        benchmark::DoNotOptimize(next.moves.data());
    }
}
BENCHMARK(playOn20x20)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

} // namespace
