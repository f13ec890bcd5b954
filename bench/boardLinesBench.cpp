// The line readings of one position, cell by cell: every empty cell's four
// lines for both colours from the Board and from packed lines, and every
// stone's four codes from the Board and (rows and columns) from line masks,
// on a 15 x 15 position with about 40% of the cells filled, under freestyle.
#include "AI/patterns/boardLines.h"
#include "protocol/settings.h"

#include <benchmark/benchmark.h>

#include <cstdint>

// The benchmark's own Rules.
namespace {
Rules rules;
} // namespace

namespace {

constexpr int SIDE = 15;

// Also sets the shared rules that the packing and classifying calls read, so each benchmark calls
// this before anything else.
Board crowdedBoard() {
    rules.searchWindow = SearchWindow{0, 0, SIDE};
    rules.exactFive = false;
    rules.renjuRule = false;
    Board board{};
    // The fixed seed gives all four benchmarks the same stones, so their timings describe one
    // position.
    uint32_t state = 2024;
    for (int i = 0; i < SIDE; ++i) {
        for (int j = 0; j < SIDE; ++j) {
            // Unsigned arithmetic wraps modulo 2^32, which the generator relies on; a signed state
            // could overflow, which is undefined.
            state = state * 1103515245u + 12345u;
            // The low bits of such a generator repeat after short periods, so the draw is taken
            // from the upper half.
            const unsigned draw = (state >> 16) % 10;
            // Draws 0 and 1 give +1, 2 and 3 give -1, and 4 to 9 leave the cell empty: about 20%,
            // 20% and 60%.
            board.cells[boardIndex(i, j)] = draw < 2 ? 1 : draw < 4 ? -1 : 0;
        }
    }
    return board;
}

PackedLines packedOf(const Board& board) {
    PackedLines packed;
    clearPackedLines(rules, packed);
    for (int i = 0; i < SIDE; ++i)
        for (int j = 0; j < SIDE; ++j)
            setPackedCell(rules, packed, i, j, board.cells[boardIndex(i, j)]);
    return packed;
}

void BM_EmptyCellsFromBoard(benchmark::State& state) {
    const Board board = crowdedBoard();
    // One iteration is a pass over the whole board, so the reported time is per pass, not per
    // cell.
    for (auto _ : state) {
        for (int i = 0; i < SIDE; ++i) {
            for (int j = 0; j < SIDE; ++j) {
                if (board.cells[boardIndex(i, j)] != 0) continue;
                for (int d = 0; d < DIRECTIONS; ++d) {
                    int32_t codes[2];
                    classifyEmptyCell(rules, board, i, j, d, codes);
                    // Marks the codes as used, so that the compiler cannot drop the classification
                    // as dead work.
                    benchmark::DoNotOptimize(codes);
                }
            }
        }
    }
}

void BM_EmptyCellsFromPackedLines(benchmark::State& state) {
    const Board board = crowdedBoard();
    // Packed once before the timed loop, so the figure covers reading the lines but not building
    // them.
    const PackedLines packed = packedOf(board);
    for (auto _ : state) {
        for (int i = 0; i < SIDE; ++i) {
            for (int j = 0; j < SIDE; ++j) {
                if (board.cells[boardIndex(i, j)] != 0) continue;
                int32_t codes[2][DIRECTIONS];
                // The mask has the lowest DIRECTIONS bits set, so one call covers what the Board
                // version asks for in one call per direction.
                classifyEmptyCellPacked(rules, packed, i, j, (1u << DIRECTIONS) - 1, codes);
                benchmark::DoNotOptimize(codes);
            }
        }
    }
}

void BM_StonesFromBoard(benchmark::State& state) {
    const Board board = crowdedBoard();
    for (auto _ : state)
        for (int i = 0; i < SIDE; ++i)
            for (int j = 0; j < SIDE; ++j)
                benchmark::DoNotOptimize(classifyStoneLines(rules, board, i, j));
}

// Rows and columns only: their masks need no diagonal bookkeeping here.
void BM_StoneRowsAndColumnsFromMasks(benchmark::State& state) {
    const Board board = crowdedBoard();
    uint32_t rows[2][SIDE] = {}, columns[2][SIDE] = {};
    // Bits 15 to 31 are set. ORed into the opponent's mask, they make the cells past the far edge
    // count as occupied by the opponent, so no line runs off the board.
    const uint32_t outside = ~((1u << SIDE) - 1);
    for (int i = 0; i < SIDE; ++i) {
        for (int j = 0; j < SIDE; ++j) {
            const int32_t v = board.cells[boardIndex(i, j)];
            if (v == 0) continue;
            // Each stone is stored twice: one at (3, 7) sets bit 7 of row 3 and bit 3 of column 7
            // in its colour's plane.
            rows[planeOf(v)][i] |= 1u << j;
            columns[planeOf(v)][j] |= 1u << i;
        }
    }
    for (auto _ : state) {
        for (int i = 0; i < SIDE; ++i) {
            for (int j = 0; j < SIDE; ++j) {
                const int32_t v = board.cells[boardIndex(i, j)];
                if (v == 0) continue;
                const int own = planeOf(v), other = 1 - own;
                benchmark::DoNotOptimize(
                    classifyLineMasks(rules, rows[own][i], rows[other][i] | outside, j, v));
                // For the column the roles swap: j picks the mask and i is the stone's bit within
                // it.
                benchmark::DoNotOptimize(
                    classifyLineMasks(rules, columns[own][j], columns[other][j] | outside, i, v));
            }
        }
    }
}

} // namespace

BENCHMARK(BM_EmptyCellsFromBoard);
BENCHMARK(BM_EmptyCellsFromPackedLines);
BENCHMARK(BM_StonesFromBoard);
BENCHMARK(BM_StoneRowsAndColumnsFromMasks);
