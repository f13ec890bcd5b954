#include "AI/board.h"
#include "AI/rules/forbidden.h"
#include "AI/rules/lineChecks.h"
#include "protocol/settings.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

// The benchmark's own Rules.
namespace {
Rules rules;
} // namespace

namespace {

struct Cell {
    int i, j;
};

struct Position {
    std::vector<Cell> black, white;
};

// Positions on a 15 x 15 window under the Renju rule.
const Position POSITIONS[] = {
    // A middle game of 30 stones: nine black open threes, and four empty
    // cells where black would make a double three.
    {{{3, 10},
      {5, 5},
      {5, 6},
      {5, 8},
      {10, 3},
      {4, 7},
      {9, 5},
      {7, 11},
      {4, 6},
      {7, 3},
      {7, 4},
      {3, 4},
      {10, 9},
      {11, 7},
      {3, 5}},
     {{8, 9},
      {8, 6},
      {11, 5},
      {4, 3},
      {6, 11},
      {6, 3},
      {10, 7},
      {9, 7},
      {7, 6},
      {10, 11},
      {6, 10},
      {7, 9},
      {4, 4},
      {6, 6},
      {11, 9}}},
    // Two threes through (7, 7) whose key cells are judged three levels deep.
    {{{7, 5}, {7, 6}, {5, 7}, {6, 7}, {8, 8}, {9, 8}, {6, 9}, {5, 10}, {11, 7}, {12, 6}, {13, 5}},
     {{7, 3}, {5, 8}}},
};

LineBoard renjuPosition(const Position& position) {
    rules.searchWindow = SearchWindow{0, 0, 15};
    rules.exactFive = false;
    rules.renjuRule = true;
    const int n = rules.searchWindow.side;
    LineBoard lines{};
    for (int line = 0; line < 2 * n - 1; ++line)
        for (int k = 0; k < n; ++k) {
            const int32_t value = line - k >= 0 && line - k < n ? 0 : LINE_BORDER;
            lines.values[SUM_DIAGONALS + LINE_LENGTH * line + k] = value;
            lines.values[DIFF_DIAGONALS + LINE_LENGTH * line + k] = value;
        }
    for (const Cell& c : position.black) setLineStone(rules, lines, c.i, c.j, 1);
    for (const Cell& c : position.white) setLineStone(rules, lines, c.i, c.j, -1);
    return lines;
}

// Every empty cell within two cells of a black stone: where the threat search
// puts its black stones.
std::vector<Cell> cellsNearBlack(const LineBoard& lines, const Position& position) {
    std::vector<Cell> cells;
    for (int i = 0; i < 15; ++i)
        for (int j = 0; j < 15; ++j) {
            if (lineStone(lines, i, j) != 0) continue;
            for (const Cell& b : position.black)
                if (std::abs(b.i - i) <= 2 && std::abs(b.j - j) <= 2) {
                    cells.push_back({i, j});
                    break;
                }
        }
    return cells;
}

// Of those, the cells where a black stone stands in an open three, so that
// the test goes down through key cells.
std::vector<Cell> cellsOnThrees(LineBoard& lines, const Position& position) {
    std::vector<Cell> cells;
    for (const Cell& c : cellsNearBlack(lines, position)) {
        setLineStone(rules, lines, c.i, c.j, 1);
        bool three = false;
        BorderedLine line;
        for (int d = 0; d < LINE_DIRECTIONS; ++d) {
            const int p = readCellLine(rules, lines, c.i, c.j, d, line);
            three = three || findOpenThree(rules, p, line) != 0;
        }
        setLineStone(rules, lines, c.i, c.j, 0);
        if (three) cells.push_back(c);
    }
    return cells;
}

// range(0): the position; range(1): 0 every cell near black, 1 only the cells on threes.
void BM_ForbiddenMoveNearBlackThrees(benchmark::State& state) {
    const Position& position = POSITIONS[state.range(0)];
    LineBoard lines = renjuPosition(position);
    const std::vector<Cell> cells =
        state.range(1) ? cellsOnThrees(lines, position) : cellsNearBlack(lines, position);
    int forbidden = 0;
    size_t k = 0;
    for (auto _ : state) {
        const Cell c = cells[k];
        const ForbiddenKind kind = forbiddenMove(rules, lines, c.i, c.j);
        benchmark::DoNotOptimize(kind);
        if (++k == cells.size()) k = 0;
    }
    for (const Cell& c : cells) forbidden += forbiddenMove(rules, lines, c.i, c.j) != ALLOWED;
    state.counters["cells"] = static_cast<double>(cells.size());
    state.counters["forbidden"] = forbidden;
    rules.renjuRule = false;
}
BENCHMARK(BM_ForbiddenMoveNearBlackThrees)->ArgsProduct({{0, 1}, {0, 1}});

// The deepest cell of the second position alone.
void BM_ForbiddenMoveRecursiveDoubleThree(benchmark::State& state) {
    LineBoard lines = renjuPosition(POSITIONS[1]);
    for (auto _ : state) {
        const ForbiddenKind kind = forbiddenMove(rules, lines, 7, 7);
        benchmark::DoNotOptimize(kind);
    }
    rules.renjuRule = false;
}
BENCHMARK(BM_ForbiddenMoveRecursiveDoubleThree);

} // namespace
