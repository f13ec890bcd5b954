/*
 * Passes a running search's progress to its listener, gated by the flag bits: root moves as they
 * are searched, and finished iterations with a line rebuilt from the transposition table. The
 * hooks share one SearchDetail: the iteration's start tick decides whether a root move is
 * announced, positionShown pairs that announcement with its end, and shownBest holds back a
 * repeated Best. So detailIterationBegins comes before the root moves, and each
 * detailRootMoveBegins before its detailRootMoveEnds. Window move numbers become board cells only
 * on the way out.
 */
#include "AI/searchDetail.h"

#include "AI/alphaBeta.h"
#include "AI/searchControl.h"

namespace {

constexpr int FIVE_LENGTH = 5;
// (di, dj) of the four line directions.
constexpr int DIRECTIONS[4][2] = {{0, 1}, {1, 0}, {1, -1}, {1, 1}};

// Stones of `colour` in a row through window cell (i, j), in the longest direction.
int longestRun(const Board& board, int side, int i, int j, int colour) {
    int longest = 0;
    for (const auto& d : DIRECTIONS) {
        // The centre cell is counted without being checked; two matching stones on either side of
        // it give a run of 5.
        int run = 1;
        for (int sign = -1; sign <= 1; sign += 2) {
            int a = i + sign * d[0], b = j + sign * d[1];
            while (a >= 0 && b >= 0 && a < side && b < side &&
                   board.cells[boardIndex(a, b)] == colour) {
                ++run;
                a += sign * d[0];
                b += sign * d[1];
            }
        }
        if (run > longest) longest = run;
    }
    return longest;
}

void tell(SearchDetail& detail, RootMoveEvent event, int m) {
    detail.listener->onRootMove(event, boardCellOf(detail.window, m));
}

void tellBest(SearchDetail& detail, int m) {
    tell(detail, RootMoveEvent::Best, m);
    detail.shownBest = m;
}

} // namespace

PrincipalVariation readPrincipalVariation(const Board& root, uint64_t rootKey, const TTSlot* table,
                                          const uint64_t (&keys)[2][400], int side) {
    PrincipalVariation pv{};
    Board board = root;
    uint64_t key = rootKey;
    // seen[0] is the root and seen[k] the key after k moves, hence one slot more than the moves.
    uint64_t seen[PV_CAPACITY + 1];
    seen[0] = rootKey;
    while (pv.length < PV_CAPACITY) {
        const TTEntry e = loadSlot(table[keyLo(key) & TT_INDEX_MASK]);
        // The index uses only the masked bits of the key, so the slot may hold another position;
        // both key halves must match.
        if (e.kind == KIND_UNUSED || e.keyLo != keyLo(key) || e.keyHi != keyHi(key)) break;
        const int m = e.bestMove;
        if (m < 0 || m >= side * side) break;
        // With side 15, move 37 is i = 7, j = 2.
        const int i = m % side, j = m / side;
        if (board.cells[boardIndex(i, j)] != 0) break;
        // The parity of the stone count picks the key set, so this comes before the count goes up.
        const uint64_t next = key ^ keys[board.count & 1][m];
        bool repeated = false;
        for (int k = 0; k <= pv.length; ++k) repeated = repeated || seen[k] == next;
        if (repeated) break;

        const int colour = colourToMove(board);
        board.cells[boardIndex(i, j)] = colour;
        ++board.count;
        key = next;
        pv.moves[pv.length++] = m;
        seen[pv.length] = key;
        if (longestRun(board, side, i, j, colour) >= FIVE_LENGTH) break; // the game is over
    }
    return pv;
}

BoardCell boardCellOf(const SearchWindow& window, int m) {
    return BoardCell{window.originX + m % window.side, window.originY + m / window.side};
}

SearchDetail startSearchDetail(SearchListener& listener, int flags, const SearchWindow& window,
                               int64_t searchStart) {
    return SearchDetail{&listener, flags, window, searchStart, searchStart, -1, false};
}

void detailIterationBegins(SearchDetail& detail) {
    if (detail.flags & SHOW_REALTIME) detail.iterationStart = tickMs();
}

void detailRootMoveBegins(SearchDetail& detail, int m) {
    // For an iteration begun at tick 1000, a move starting at 1150 stays unannounced and one at
    // 1200 is told.
    detail.positionShown =
        (detail.flags & SHOW_REALTIME) && tickMs() - detail.iterationStart >= REALTIME_DELAY_MS;
    if (detail.positionShown) tell(detail, RootMoveEvent::Searching, m);
}

void detailRootMoveEnds(SearchDetail& detail, int m, int value, bool stopped, bool newBest) {
    if (!(detail.flags & SHOW_REALTIME)) return;
    // Done precedes the stopped test, so an announced move gets its end even when its search was
    // cut short and its value is ignored.
    if (detail.positionShown) tell(detail, RootMoveEvent::Done, m);
    detail.positionShown = false;
    if (stopped) return;
    // The root's values are exact or upper bounds (a null-window search that
    // failed low), so a value at or below -WIN_VALUE proves that the opponent
    // wins after m, within the search's own rules.
    if (value <= -WIN_VALUE) tell(detail, RootMoveEvent::Lost, m);
    if (newBest && m != detail.shownBest) tellBest(detail, m);
}

void detailIterationDone(SearchDetail& detail, const Board& board, uint64_t rootKey,
                         const TTSlot* table, const uint64_t (&keys)[2][400], int depthFrom,
                         int depthTo, int evaluation, int nodes, int bestMove) {
    if (detail.flags & SHOW_REALTIME) {
        detail.listener->onRefresh();
        // Sent even if this move was the last Best shown, because the refresh opens a new set of
        // best moves.
        tellBest(detail, bestMove);
    }
    if (detail.flags & SHOW_ITERATIONS) {
        const PrincipalVariation pv =
            readPrincipalVariation(board, rootKey, table, keys, detail.window.side);
        IterationReport iteration{depthFrom,
                                  depthTo,
                                  evaluation,
                                  nodes,
                                  tickMs() - detail.searchStart,
                                  boardCellOf(detail.window, bestMove),
                                  pv.length,
                                  {}};
        for (int k = 0; k < pv.length; ++k)
            iteration.pv[k] = boardCellOf(detail.window, pv.moves[k]);
        detail.listener->onIteration(iteration);
    }
}

void detailBest(SearchDetail& detail, int m) {
    if ((detail.flags & SHOW_REALTIME) && m != detail.shownBest) tellBest(detail, m);
}
