#include "AI/patterns/boardLines.h"

int linePosition(int i, int j, int d) {
    switch (d) {
    case 0: return j;
    case 1: return i;
    case 2: return j;
    default: return searchWindow.side - 1 - j;
    }
}

bool lineCell(int i, int j, int d, int k, int& ci, int& cj) {
    const int n = searchWindow.side;
    switch (d) {
    case 0: ci = i, cj = k; break;
    case 1: ci = k, cj = j; break;
    case 2: ci = i + j - k, cj = k; break;
    default: ci = i - j + n - 1 - k, cj = n - 1 - k; break;
    }
    return ci >= 0 && ci < n;
}

int readBoardLine(const Board& board, int i, int j, int d, BorderedLine& line) {
    const int n = searchWindow.side;
    int32_t* out = line.data() + LINE_OFFSET;
    out[-2] = out[-1] = LINE_BORDER;
    out[n] = out[n + 1] = LINE_BORDER;
    const int32_t* cells = board.cells;
    switch (d) {
    case 0:
        for (int k = 0; k < n; ++k) out[k] = cells[boardIndex(i, k)];
        return j;
    case 1:
        for (int k = 0; k < n; ++k) out[k] = cells[boardIndex(k, j)];
        return i;
    case 2: {
        const int s = i + j;
        for (int k = 0; k < n; ++k) {
            const int ci = s - k;
            out[k] = (ci >= 0 && ci < n) ? cells[boardIndex(ci, k)] : LINE_BORDER;
        }
        return j;
    }
    default: {
        const int e = i - j + n - 1;
        for (int k = 0; k < n; ++k) {
            const int ci = e - k;
            out[k] = (ci >= 0 && ci < n) ? cells[boardIndex(ci, n - 1 - k)] : LINE_BORDER;
        }
        return n - 1 - j;
    }
    }
}
