#include "AI/threats/threatDetection.h"

#include "AI/rules/lineChecks.h"

#include <algorithm>

namespace {

inline int single(int x) {
    return LINE_SINGLE + x;
}
inline int twoCells(int x, int y) {
    return LINE_DOUBLE + (y << 8) + x;
}

// line[k] is line position k for k in 0..n-1, read in place; the cells beyond
// the line are supplied as LINE_BORDER. Only a stretch that holds four own
// stones looks past its own five cells.
int scanCells(const int32_t* line, int p, int n, bool exact) {
    const int v = line[p];
    if (v != 1 && v != -1) return 0;
    const auto c = [line, n](int k) {
        return static_cast<unsigned>(k) < static_cast<unsigned>(n) ? line[k] : LINE_BORDER;
    };
    const int first = std::max(p - 4, 0);
    const int last = std::min(p, n - 5);
    if (first > last) return 0;
    int sum = line[first] + line[first + 1] + line[first + 2] + line[first + 3] + line[first + 4];
    for (int s = first;; sum += line[s + 4] - line[s - 1]) {
        // Four own stones and one empty cell: no other mix of 0, +-1 and
        // LINE_BORDER sums to 4v.
        if (sum == 4 * v && !(exact && (c(s - 1) == v || c(s + 5) == v))) {
            int g = 0;
            while (line[s + g] != 0) ++g;
            // Conditions are tested left to right and stop at the first failure.
            switch (g) {
            case 0: // .oooo: free mode reports the right-hand cell, exact mode the left
                if (!exact) return c(s + 5) == 0 ? twoCells(s + 5, s) : single(s);
                return c(s + 5) == 0 && c(s + 6) != v ? twoCells(s, s + 5) : single(s);
            case 1: // o.ooo, with o.ooo.o as two fours sharing p
                if ((exact ? s <= 8 : s <= n - 7) && c(s + 5) == 0 && c(s + 6) == v &&
                    (!exact || c(s + 7) != v) && p >= s + 2)
                    return twoCells(s + 5, s + 1);
                return single(s + 1);
            case 2: // oo.oo, with oo.oo.oo
                if ((exact ? s <= 7 : s <= n - 8) && c(s + 5) == 0 && c(s + 6) == v &&
                    c(s + 7) == v && (!exact || c(s + 8) != v) && p >= s + 3)
                    return twoCells(s + 5, s + 2);
                return single(s + 2);
            case 3: // ooo.o, with ooo.o.ooo
                if ((exact ? s <= 6 : s <= n - 9) && c(s + 5) == 0 && c(s + 6) == v &&
                    c(s + 7) == v && c(s + 8) == v && (!exact || c(s + 9) != v) && p == s + 4)
                    return twoCells(s + 5, s + 3);
                return single(s + 3);
            default: // oooo.
                if (c(s - 1) == 0 && (!exact || c(s - 2) != v)) return twoCells(s + 4, s - 1);
                return single(s + 4);
            }
        }
        if (++s > last) return 0;
    }
}

// Window move number of line position l on the line of direction d through (i, j).
inline int lineMove(int i, int j, int d, int l, int n) {
    switch (d) {
    case 0:
        return l * n + i;
    case 1:
        return j * n + l;
    case 2:
        return l * (n - 1) + i + j;
    default:
        return (n - 1 - l) * (n + 1) + i - j;
    }
}

int threatOfStone(int i, int j, const LineBoard& lines, int n, bool exact) {
    // The four lines through (i, j), read in place, with the cell's position on each.
    const int32_t* values = lines.values;
    const int results[LINE_DIRECTIONS] = {
        scanCells(values + I_LINES + LINE_LENGTH * i, j, n, exact),
        scanCells(values + J_LINES + LINE_LENGTH * j, i, n, exact),
        scanCells(values + SUM_DIAGONALS + LINE_LENGTH * (i + j), j, n, exact),
        scanCells(values + DIFF_DIAGONALS + LINE_LENGTH * (i - j + n - 1), n - 1 - j, n, exact),
    };
    int firstLine = -1;
    int fourLines = 0;
    for (int d = 0; d < LINE_DIRECTIONS; ++d) {
        if (results[d] >= LINE_DOUBLE) return THREAT_WIN + lineMove(i, j, d, results[d] & 0xFF, n);
        if (results[d] != 0) {
            if (firstLine < 0) firstLine = d;
            ++fourLines;
        }
    }
    if (fourLines == 0) return 0;
    const int cell = lineMove(i, j, firstLine, results[firstLine] & 0xFF, n);
    // Fours on two lines: whether their completion cells coincide is not examined.
    return (fourLines == 1 ? THREAT_FOUR : THREAT_WIN) + cell;
}

} // namespace

void buildLineBoard(const Rules& rules, LineBoard& lines, const Board& board) {
    const int n = rules.searchWindow.side;
    int32_t* values = lines.values;
    const int32_t* cells = board.cells;
    for (int l = 0; l < n; ++l) {
        for (int k = 0; k < n; ++k) {
            values[I_LINES + LINE_LENGTH * l + k] = cells[boardIndex(l, k)];
            values[J_LINES + LINE_LENGTH * l + k] = cells[boardIndex(k, l)];
        }
    }
    for (int l = 0; l < 2 * n - 1; ++l) {
        for (int k = 0; k < n; ++k) {
            const int ci = l - k;
            const bool inside = ci >= 0 && ci < n;
            values[SUM_DIAGONALS + LINE_LENGTH * l + k] =
                inside ? cells[boardIndex(ci, k)] : LINE_BORDER;
            values[DIFF_DIAGONALS + LINE_LENGTH * l + k] =
                inside ? cells[boardIndex(ci, n - 1 - k)] : LINE_BORDER;
        }
    }
}

int scanLineFour(const Rules& rules, const BorderedLine& line, int p) {
    const int v = line[p + LINE_OFFSET];
    return scanCells(line.data() + LINE_OFFSET, p, rules.searchWindow.side, exactModeFor(rules, v));
}

int fourThreatAt(const Rules& rules, int i, int j, const LineBoard& lines) {
    const int v = lineStone(lines, i, j);
    if (v != 1 && v != -1) return 0;
    return threatOfStone(i, j, lines, rules.searchWindow.side, exactModeFor(rules, v));
}

int findFourThreats(const Rules& rules, const LineBoard& lines, int colour) {
    const int n = rules.searchWindow.side;
    const bool exact = exactModeFor(rules, colour);
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            if (lineStone(lines, i, j) != colour) continue;
            const int code = threatOfStone(i, j, lines, n, exact);
            if (code >= THREAT_WIN) return code;
            if (code == 0) continue;
            // Every stone of one four reports the same code; a different one
            // means fours completing at two cells.
            if (kept != 0 && kept != code) return code + THREAT_WIN;
            kept = code;
        }
    }
    return kept;
}

bool openFourAt(const Rules& rules, int i, int j, const LineBoard& lines) {
    BorderedLine line;
    for (int d = 0; d < LINE_DIRECTIONS; ++d) {
        const int p = readCellLine(rules, lines, i, j, d, line);
        if (isOpenFour(rules, p, line)) return true;
    }
    return false;
}
