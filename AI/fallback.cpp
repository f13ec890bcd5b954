#include "AI/fallback.h"
// STUB: replaced by the one-move chooser.
int cellScore(Board&, int, int, int) { return 0; }
int fallbackMove(Board& board) {
    const int n = searchWindow.side;
    for (int m = 0; m < n * n; ++m)
        if (board.cells[moveToBoardIndex(m)] == 0) return m;
    return 0;
}
