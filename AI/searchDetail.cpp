/*
 * Reports a search's progress as protocol text lines. The hooks follow the search:
 * startSearchDetail once, then in each iteration its beginning, a begin and end pair around a root
 * move, and its completion. SearchDetail carries the clock readings, the POS flag and the last
 * BEST move between them. Moves stay window numbers until a line is formatted; the iteration line
 * also replays the table's best moves from the root.
 */
#include "AI/searchDetail.h"

#include "AI/alphaBeta.h"
#include "protocol/reply.h"
#include "protocol/watchdog.h"

#include <cstdio>

namespace {

constexpr int FIVE_LENGTH = 5;
// (di, dj) of the four line directions.
constexpr int DIRECTIONS[4][2] = {{0, 1}, {1, 0}, {1, -1}, {1, 1}};

// Stones of `colour` in a row through window cell (i, j), in the longest direction.
int longestRun(const Board& board, int side, int i, int j, int colour) {
    int longest = 0;
    for (const auto& d : DIRECTIONS) {
        // The stone at (i, j) counts as 1 without being looked at, so the caller must have placed
        // it. The two walks add to the same run: 2 neighbours on one side and 2 on the other give
        // 5.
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

// Window moves run row by row, m = j * side + i: with side 15, m = 37 is column 7 of row 2, before
// the origin is added.
int boardX(const SearchWindow& window, int m) {
    return window.originX + m % window.side;
}
int boardY(const SearchWindow& window, int m) {
    return window.originY + m / window.side;
}

void sendRealtime(const char* what, const SearchWindow& window, int m) {
    char line[64];
    formatRealtimeLine(line, sizeof line, what, window, m);
    sendLine(line);
}

void sendBest(SearchDetail& detail, int m) {
    sendRealtime("BEST", detail.window, m);
    detail.shownBest = m;
}

} // namespace

PrincipalVariation readPrincipalVariation(const Board& root, uint64_t rootKey, const TTSlot* table,
                                          const uint64_t (&keys)[2][400], int side) {
    PrincipalVariation pv{};
    Board board = root;
    uint64_t key = rootKey;
    uint64_t seen[PV_CAPACITY + 1];
    seen[0] = rootKey;
    while (pv.length < PV_CAPACITY) {
        const TTEntry e = loadSlot(table[keyLo(key) & TT_INDEX_MASK]);
        // The slot index comes from the low key half alone, so another position may sit here; both
        // halves must match before its move is used.
        if (e.kind == KIND_UNUSED || e.keyLo != keyLo(key) || e.keyHi != keyHi(key)) break;
        const int m = e.bestMove;
        if (m < 0 || m >= side * side) break;
        const int i = m % side, j = m / side;
        if (board.cells[boardIndex(i, j)] != 0) break;
        // The parity of the stone count picks the mover's key set, so this has to precede
        // ++board.count.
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
        // Tested after the move was appended, so the variation includes the winning stone.
        if (longestRun(board, side, i, j, colour) >= FIVE_LENGTH) break; // the game is over
    }
    return pv;
}

void formatRealtimeLine(char* out, size_t size, const char* what, const SearchWindow& window,
                        int m) {
    std::snprintf(out, size, "MESSAGE REALTIME %s %d,%d", what, boardX(window, m),
                  boardY(window, m));
}

void formatIterationLine(char* out, size_t size, int depthFrom, int depthTo, int evaluation,
                         int nodes, int64_t elapsedMs, int bestMove, const PrincipalVariation& pv,
                         const SearchWindow& window) {
    const long long elapsed = elapsedMs;
    // Widened before the multiplication, since nodes * 1000 passes the int range above about 2.1
    // million nodes. 123456 nodes in 210 ms give 587885; an elapsed time of 0 gives 0 instead of a
    // division by zero.
    const long long speed = elapsedMs > 0 ? static_cast<int64_t>(nodes) * 1000 / elapsedMs : 0;
    int used = std::snprintf(out, size,
                             "MESSAGE Depth=%d-%d, Evaluation=%d, Nodes=%d, Time=%lldms, "
                             "Speed=%lld, Best=%d,%d, PV=",
                             depthFrom, depthTo, evaluation, nodes, elapsed, speed,
                             boardX(window, bestMove), boardY(window, bestMove));
    // snprintf returns the length it wanted, not what fitted, so used can pass size. Stopping then
    // keeps size - used from wrapping to a huge value; the variation is merely cut short.
    for (int k = 0; k < pv.length && used >= 0 && static_cast<size_t>(used) < size; ++k) {
        const int m = pv.moves[k];
        used += std::snprintf(out + used, size - used, k == 0 ? "%c%d" : " %c%d",
                              static_cast<char>('a' + boardX(window, m)), boardY(window, m) + 1);
    }
}

SearchDetail startSearchDetail(int flags, const SearchWindow& window, int64_t searchStart) {
    return SearchDetail{flags, window, searchStart, searchStart, -1, false};
}

void detailIterationBegins(SearchDetail& detail) {
    if (detail.flags & SHOW_REALTIME) detail.iterationStart = tickMs();
}

void detailRootMoveBegins(SearchDetail& detail, int m) {
    // Decided once, as the move starts: a move begun 150 ms into the iteration gets neither POS
    // nor DONE, however long it takes.
    detail.positionShown =
        (detail.flags & SHOW_REALTIME) && tickMs() - detail.iterationStart >= REALTIME_DELAY_MS;
    if (detail.positionShown) sendRealtime("POS", detail.window, m);
}

void detailRootMoveEnds(SearchDetail& detail, int m, int value, bool stopped, bool newBest) {
    if (!(detail.flags & SHOW_REALTIME)) return;
    // Comes before the stopped test so that a POS line gets its DONE even when the search was cut
    // short; the value of such a search is not used.
    if (detail.positionShown) sendRealtime("DONE", detail.window, m);
    detail.positionShown = false;
    if (stopped) return;
    // The root's values are exact or upper bounds (a null-window search that
    // failed low), so a value at or below -WIN_VALUE proves that the opponent
    // wins after m, within the search's own rules.
    if (value <= -WIN_VALUE) sendRealtime("LOST", detail.window, m);
    if (newBest && m != detail.shownBest) sendBest(detail, m);
}

void detailIterationDone(SearchDetail& detail, const Board& board, uint64_t rootKey,
                         const TTSlot* table, const uint64_t (&keys)[2][400], int depthFrom,
                         int depthTo, int evaluation, int nodes, int bestMove) {
    if (detail.flags & SHOW_REALTIME) {
        sendLine("MESSAGE REALTIME REFRESH");
        // Sent even if shownBest already equals bestMove, unlike in the other hooks, so a BEST
        // line follows each REFRESH.
        sendBest(detail, bestMove);
    }
    if (detail.flags & SHOW_ITERATIONS) {
        const PrincipalVariation pv =
            readPrincipalVariation(board, rootKey, table, keys, detail.window.side);
        char line[DETAIL_LINE_CAPACITY];
        formatIterationLine(line, sizeof line, depthFrom, depthTo, evaluation, nodes,
                            tickMs() - detail.searchStart, bestMove, pv, detail.window);
        sendLine(line);
    }
}

void detailBest(SearchDetail& detail, int m) {
    if ((detail.flags & SHOW_REALTIME) && m != detail.shownBest) sendBest(detail, m);
}
