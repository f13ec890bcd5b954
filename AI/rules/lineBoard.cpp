/*
 * Writes a cell to four places so that a line in any direction can be copied out whole, framed by
 * border values. The index formulas of setLineStone and readCellLine must agree.
 */
#include "AI/rules/lineBoard.h"

#include "AI/board.h"

#include <algorithm>

void setLineStone(const Rules& rules, LineBoard& lines, int i, int j, int colour) {
    const int n = rules.searchWindow.side;
    lines.values[I_LINES + LINE_LENGTH * i + j] = colour;
    lines.values[J_LINES + LINE_LENGTH * j + i] = colour;
    lines.values[SUM_DIAGONALS + LINE_LENGTH * (i + j) + j] = colour;
    lines.values[DIFF_DIAGONALS + LINE_LENGTH * (i - j + n - 1) + (n - 1 - j)] = colour;
}

void readLine(const Rules& rules, const LineBoard& lines, int family, int number,
              BorderedLine& line) {
    const int n = rules.searchWindow.side;
    const int32_t* source = lines.values + family + LINE_LENGTH * number;
    // Everything past the line is border, so no element of the copy is left unset.
    line[0] = LINE_BORDER;
    line[1] = LINE_BORDER;
    // Copies n values even for a shorter diagonal, whose cells outside the window must already
    // hold LINE_BORDER.
    std::copy(source, source + n, line.begin() + LINE_OFFSET);
    std::fill(line.begin() + LINE_OFFSET + n, line.end(), LINE_BORDER);
}

int readCellLine(const Rules& rules, const LineBoard& lines, int i, int j, int d,
                 BorderedLine& line) {
    const int n = rules.searchWindow.side;
    switch (d) {
    case 0:
        readLine(rules, lines, I_LINES, i, line);
        return j;
    case 1:
        readLine(rules, lines, J_LINES, j, line);
        return i;
    case 2:
        readLine(rules, lines, SUM_DIAGONALS, i + j, line);
        return j;
    default:
        readLine(rules, lines, DIFF_DIAGONALS, i - j + n - 1, line);
        return n - 1 - j;
    }
}
