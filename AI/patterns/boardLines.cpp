#include "AI/patterns/boardLines.h"

#include <algorithm>

int linePosition(int i, int j, int d) {
    switch (d) {
    case 0:
        return j;
    case 1:
        return i;
    case 2:
        return j;
    default:
        return searchWindow.side - 1 - j;
    }
}

bool lineCell(int i, int j, int d, int k, int& ci, int& cj) {
    const int n = searchWindow.side;
    switch (d) {
    case 0:
        ci = i, cj = k;
        break;
    case 1:
        ci = k, cj = j;
        break;
    case 2:
        ci = i + j - k, cj = k;
        break;
    default:
        ci = i - j + n - 1 - k, cj = n - 1 - k;
        break;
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
    case 0: {
        const int32_t* row = cells + boardIndex(i, 0);
        for (int k = 0; k < n; ++k) out[k] = row[k];
        return j;
    }
    case 1: {
        const int32_t* column = cells + boardIndex(0, j);
        for (int k = 0; k < n; ++k) out[k] = column[k * BOARD_STRIDE];
        return i;
    }
    case 2: {
        // Position k holds (s - k, k), inside the window for s - n < k <= s.
        const int s = i + j;
        const int first = std::max(0, s - n + 1);
        const int last = std::min(n - 1, s);
        const int32_t* at = cells + boardIndex(s - first, first);
        for (int k = 0; k < first; ++k) out[k] = LINE_BORDER;
        for (int k = first; k <= last; ++k, at += 1 - BOARD_STRIDE) out[k] = *at;
        for (int k = last + 1; k < n; ++k) out[k] = LINE_BORDER;
        return j;
    }
    default: {
        // Position k holds (e - k, n - 1 - k), inside the window for e - n < k <= e.
        const int e = i - j + n - 1;
        const int first = std::max(0, e - n + 1);
        const int last = std::min(n - 1, e);
        const int32_t* at = cells + boardIndex(e - first, n - 1 - first);
        for (int k = 0; k < first; ++k) out[k] = LINE_BORDER;
        for (int k = first; k <= last; ++k, at -= BOARD_STRIDE + 1) out[k] = *at;
        for (int k = last + 1; k < n; ++k) out[k] = LINE_BORDER;
        return n - 1 - j;
    }
    }
}
