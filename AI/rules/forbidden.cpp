#include "AI/rules/forbidden.h"

#include "AI/patterns/boardLines.h"
#include "AI/rules/lineChecks.h"

namespace {

// The four lines through one cell, copied once and shared by every check of
// that cell: nested tests restore the board before the next check runs.
struct CellLines {
    BorderedLine line[LINE_DIRECTIONS];
    int position[LINE_DIRECTIONS];
};

void readCellLines(const Rules& rules, const LineBoard& lines, int i, int j, CellLines& cell) {
    for (int d = 0; d < LINE_DIRECTIONS; ++d)
        cell.position[d] = readCellLine(rules, lines, i, j, d, cell.line[d]);
}

bool makesFive(const Rules& rules, const CellLines& cell) {
    for (int d = 0; d < LINE_DIRECTIONS; ++d)
        if (isFive(rules, cell.position[d], cell.line[d])) return true;
    return false;
}

int fourCount(const Rules& rules, const CellLines& cell) {
    int fours = 0;
    for (int d = 0; d < LINE_DIRECTIONS; ++d)
        fours += countFours(rules, cell.position[d], cell.line[d]);
    return fours;
}

bool overline(const Rules& rules, const CellLines& cell) {
    for (int d = 0; d < LINE_DIRECTIONS; ++d)
        if (isOverline(rules, cell.position[d], cell.line[d])) return true;
    return false;
}

// Whether the open three with findOpenThree answer `answer` on the direction-d
// line through (i, j) is real: one of its key cells, tried in order, takes a
// legal +1 stone that does not make five. A two-cell answer is tried right
// cell (bits 0-7) first, then left cell (bits 8-15).
bool realThreeOnLine(const Rules& rules, LineBoard& lines, int i, int j, int d, int answer) {
    const int keys[2] = {answer & 0xFF, (answer >> 8) & 0xFF};
    const int keyCount = answer > 0xFFFF ? 2 : 1;
    for (int k = 0; k < keyCount; ++k) {
        int r, c;
        lineCell(rules, i, j, d, keys[k], r, c);
        if (forbiddenMove(rules, lines, r, c) == ALLOWED && !fiveIfPlayed(rules, lines, r, c))
            return true;
    }
    return false;
}

// realThreeCountAt >= 2, deciding as soon as the answer is known: each line's
// share depends on that line alone, so skipped lines cannot change it.
bool doubleThree(const Rules& rules, LineBoard& lines, int i, int j, const CellLines& cell) {
    int answers[LINE_DIRECTIONS];
    int open = 0;
    for (int d = 0; d < LINE_DIRECTIONS; ++d) {
        answers[d] = findOpenThree(rules, cell.position[d], cell.line[d]);
        open += answers[d] != 0;
    }
    int threes = 0;
    for (int d = 0; d < LINE_DIRECTIONS && threes + open >= 2; ++d) {
        if (answers[d] == 0) continue;
        --open;
        if (realThreeOnLine(rules, lines, i, j, d, answers[d]) && ++threes == 2) return true;
    }
    return false;
}

// Steps after the stone on (i, j) is in place; the order of the checks decides.
ForbiddenKind judgeStone(const Rules& rules, LineBoard& lines, int i, int j) {
    CellLines cell;
    readCellLines(rules, lines, i, j, cell);
    if (makesFive(rules, cell)) return ALLOWED;
    if (fourCount(rules, cell) >= 2) return FORBIDDEN_DOUBLE_FOUR;
    if (doubleThree(rules, lines, i, j, cell)) return FORBIDDEN_DOUBLE_THREE;
    if (overline(rules, cell)) return FORBIDDEN_OVERLINE;
    return ALLOWED;
}

} // namespace

ForbiddenKind forbiddenMove(const Rules& rules, LineBoard& lines, int i, int j) {
    if (!rules.renjuRule) return ALLOWED;
    const int32_t stone = lineStone(lines, i, j);
    if (stone == -1) return ALLOWED;
    const bool placed = stone == 0;
    if (placed) setLineStone(rules, lines, i, j, 1);
    const ForbiddenKind kind = judgeStone(rules, lines, i, j);
    if (placed) setLineStone(rules, lines, i, j, 0);
    return kind;
}

bool makesFiveAt(const Rules& rules, const LineBoard& lines, int i, int j) {
    CellLines cell;
    readCellLines(rules, lines, i, j, cell);
    return makesFive(rules, cell);
}

int fourCountAt(const Rules& rules, const LineBoard& lines, int i, int j) {
    CellLines cell;
    readCellLines(rules, lines, i, j, cell);
    return fourCount(rules, cell);
}

bool overlineAt(const Rules& rules, const LineBoard& lines, int i, int j) {
    CellLines cell;
    readCellLines(rules, lines, i, j, cell);
    return overline(rules, cell);
}

int realThreeCountAt(const Rules& rules, LineBoard& lines, int i, int j) {
    BorderedLine line;
    int threes = 0;
    for (int d = 0; d < LINE_DIRECTIONS; ++d) {
        const int p = readCellLine(rules, lines, i, j, d, line);
        const int answer = findOpenThree(rules, p, line);
        if (answer != 0 && realThreeOnLine(rules, lines, i, j, d, answer)) ++threes;
    }
    return threes;
}

bool fiveIfPlayed(const Rules& rules, LineBoard& lines, int r, int c) {
    const bool placed = lineStone(lines, r, c) == 0;
    if (placed) setLineStone(rules, lines, r, c, 1);
    const bool five = makesFiveAt(rules, lines, r, c);
    if (placed) setLineStone(rules, lines, r, c, 0);
    return five;
}
