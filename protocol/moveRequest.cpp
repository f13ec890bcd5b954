#include "protocol/moveRequest.h"

#include "AI/AIx.h"
#include "AI/searchContext.h"
#include "protocol/searchMessages.h"
#include "protocol/settings.h"

#include <algorithm>
#include <climits>
#include <cstdint>

SearchControl engineControl;

int computeTimeBudget() {
    // 64-bit arithmetic: extreme INFO values must not overflow the subtraction.
    const int64_t budget =
        std::min<int64_t>(timeoutTurn, matchTimeLeft / MATCH_TIME_SHARE) - TIME_RESERVE;
    return static_cast<int>(std::max<int64_t>(budget, INT_MIN));
}

bool canRequestMove() {
    return boardSize >= MIN_BOARD_SIZE && boardSize <= MAX_BOARD_SIZE &&
           gameRecord.count < boardSize * boardSize && gameRecord.count < RECORD_CAPACITY;
}

SearchWindow computeSearchWindow() {
    if (staticWindow != 0) return SearchWindow{0, 0, boardSize};

    int minX = boardSize, maxX = -1, minY = boardSize, maxY = -1;
    for (int t = 0; t < gameRecord.count; ++t) {
        const int x = cellX(gameRecord.moves[t]), y = cellY(gameRecord.moves[t]);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    const int last = boardSize - 1;
    minX = std::max(minX - WINDOW_MARGIN, 0);
    maxX = std::min(maxX + WINDOW_MARGIN, last);
    minY = std::max(minY - WINDOW_MARGIN, 0);
    maxY = std::min(maxY + WINDOW_MARGIN, last);

    // Grow the narrower extent one cell per step; odd steps prefer the low
    // end, even steps the high end, each falling back to the other at the edge.
    // Both extents are at most boardSize - 1, so the narrower one always has room.
    for (int k = 1; maxX - minX != maxY - minY; ++k) {
        int& low = (maxX - minX > maxY - minY) ? minY : minX;
        int& high = (maxX - minX > maxY - minY) ? maxY : maxX;
        if (k % 2 == 1) {
            if (low > 0)
                --low;
            else
                ++high;
        } else {
            if (high < last)
                ++high;
            else
                --low;
        }
    }
    return SearchWindow{minX, minY, maxX - minX + 1};
}

void buildBoard(Board& board, const SearchWindow& window) {
    // The whole array is cleared, not only the window, so that no cell holds
    // a stone of an earlier request.
    board = Board{};
    for (int t = 0; t < gameRecord.count; ++t) {
        const int i = cellX(gameRecord.moves[t]) - window.originX;
        const int j = cellY(gameRecord.moves[t]) - window.originY;
        if (i < 0 || j < 0 || i >= window.side || j >= window.side) continue;
        board.cells[boardIndex(i, j)] = (t % 2 == 0) ? 1 : -1;
    }
    board.count = gameRecord.count;
}

void fillSearchRequest(SearchRequest& request) {
    request.rules = Rules{computeSearchWindow(), exactFive, renjuRule};
    buildBoard(request.board, request.rules.searchWindow);
    request.timeBudget = computeTimeBudget();
    request.softBudget = request.timeBudget / SOFT_BUDGET_SHARE;
    request.threads = std::clamp(searchThreads, 1, MAX_SEARCH_THREADS);
    request.detail = showDetail;
    request.maxDepth = MAX_DEPTH;
}

namespace {

// The engine's search context and request: made once, filled for every move.
SearchContext engineContext;
SearchRequest engineRequest;

int firstEmptyCell() {
    for (int y = 0; y < boardSize; ++y)
        for (int x = 0; x < boardSize; ++x)
            if (!recordHolds(packCell(x, y))) return packCell(x, y);
    return NO_CELL;
}

} // namespace

int requestMove() {
    if (!canRequestMove()) return NO_CELL;
    if (gameRecord.count == 0) return packCell(boardSize / 2, boardSize / 2);

    SearchRequest& request = engineRequest;
    fillSearchRequest(request);
    SearchMessages messages;
    startSearchControl(engineControl, request.timeBudget, request.softBudget);
    const int m = chooseMove(engineContext, request, engineControl, messages);
    waitSearchControl(engineControl);

    const SearchWindow& window = request.rules.searchWindow;
    if (m >= 0 && m < window.side * window.side) {
        const int cell = windowMoveToCell(window, m);
        if (!recordHolds(cell)) return cell;
    }
    // The search never answers outside the window or on a stone; should it
    // ever do so, an empty cell still goes back to the manager.
    return firstEmptyCell();
}
