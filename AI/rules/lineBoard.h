// The line board: every line of the search window in the four directions,
// each stored as a line of its own, so that the four lines through a cell are
// four contiguous copies. Used by the rule checks, the forbidden-move test and
// the threat search.
#pragma once
#include "AI/patterns/lineClassifier.h"
#include <cstdint>

constexpr int LINE_LENGTH = 20;
constexpr int I_LINES = 0;           // 20 lines: line i holds cells (i, k)
constexpr int J_LINES = 400;         // 20 lines: line j holds cells (k, j)
constexpr int SUM_DIAGONALS = 800;   // 39 lines: line i + j holds cells (L - k, k)
constexpr int DIFF_DIAGONALS = 1580; // 39 lines: line i - j + N - 1 holds cells (L - k, N - 1 - k)
constexpr int LINE_BOARD_SIZE = 2360;
constexpr int LINE_DIRECTIONS = 4; // iLines, jLines, sumDiagonals, diffDiagonals, in this order

// Line L of a family starts at the family's first element + LINE_LENGTH * L;
// diagonal positions outside the window hold LINE_BORDER. N is rules.searchWindow.side.
struct LineBoard {
    int32_t values[LINE_BOARD_SIZE];
};
static_assert(sizeof(LineBoard) == LINE_BOARD_SIZE * sizeof(int32_t));

// Writes colour (0 to remove) at window cell (i, j) in all four families.
void setLineStone(const Rules& rules, LineBoard& lines, int i, int j, int colour);

// The value of window cell (i, j), read from its iLines line.
inline int32_t lineStone(const LineBoard& lines, int i, int j) {
    return lines.values[I_LINES + LINE_LENGTH * i + j];
}

// Copies line `number` of the family starting at `family` into the bordered framing.
void readLine(const Rules& rules, const LineBoard& lines, int family, int number,
              BorderedLine& line);

// Copies the line of direction d (0..3: iLines, jLines, sumDiagonals,
// diffDiagonals) through (i, j) and returns the cell's position on it.
int readCellLine(const Rules& rules, const LineBoard& lines, int i, int j, int d,
                 BorderedLine& line);
