// The search's thinking, shown on request (INFO show_detail): realtime lines
// about the root moves, and one line per completed iteration with the
// principal variation read from the transposition table. Called by the driver
// from the thread that runs the root loop; its only state is the SearchDetail
// the driver keeps for one search. Nothing here touches what the search reads.
#pragma once
#include "AI/board.h"
#include "AI/transposition.h"

#include <cstddef>
#include <cstdint>

// show_detail bits
constexpr int SHOW_REALTIME = 1;   // MESSAGE REALTIME POS / DONE / BEST / LOST / REFRESH
constexpr int SHOW_ITERATIONS = 2; // MESSAGE Depth=..., one line per completed iteration

constexpr int REALTIME_DELAY_MS = 200; // POS and DONE only once an iteration has run this long
constexpr int PV_CAPACITY = 20;        // cells of a principal variation at most
constexpr int DETAIL_LINE_CAPACITY = 320;

// What one search's view keeps between the driver's calls.
struct SearchDetail {
    int flags;              // show_detail bits
    SearchWindow window;    // turns window move numbers into board coordinates
    int64_t searchStart;    // tick of the search's start, as for the report line
    int64_t iterationStart; // tick of the current iteration's start
    int shownBest;          // window move of the last BEST line written, -1 for none
    bool positionShown;     // POS was written for the root move being searched
};

// Window move numbers, from the root's side to move on.
struct PrincipalVariation {
    int moves[PV_CAPACITY];
    int length;
};

// Follows the best moves stored in `table` from the position `root` with key
// `rootKey`, playing them on a copy of the Board (`keys` are the stone keys,
// `side` the window's). Stops at PV_CAPACITY cells, at a missing entry, at a
// move outside the window or on a stone, at a position met before, and after
// a move that makes five or more in a row.
PrincipalVariation readPrincipalVariation(const Board& root, uint64_t rootKey, const TTSlot* table,
                                          const uint64_t (&keys)[2][400], int side);

// "MESSAGE REALTIME <what> x,y" with the board coordinates of window move m.
void formatRealtimeLine(char* out, size_t size, const char* what, const SearchWindow& window,
                        int m);

// "MESSAGE Depth=8-14, Evaluation=35, Nodes=123456, Time=210ms, Speed=587000,
// Best=7,8, PV=h8 i9 j10": the report's figures, the best move in board
// coordinates and the variation as letter (x from a) and number (y + 1).
void formatIterationLine(char* out, size_t size, int depthFrom, int depthTo, int evaluation,
                         int nodes, int64_t elapsedMs, int bestMove, const PrincipalVariation& pv,
                         const SearchWindow& window);

// The driver's hooks; each does nothing unless its bit is set.
SearchDetail startSearchDetail(int flags, const SearchWindow& window, int64_t searchStart);
void detailIterationBegins(SearchDetail& detail);
void detailRootMoveBegins(SearchDetail& detail, int m);
// After root move m's search: DONE if POS was written, LOST when the search
// was not cut short and its value proves a forced loss, BEST when it raised
// the root's best value.
void detailRootMoveEnds(SearchDetail& detail, int m, int value, bool stopped, bool newBest);
// A completed iteration: REFRESH and BEST, then the iteration line.
// The variation is read from `table` with the stone keys `keys`.
void detailIterationDone(SearchDetail& detail, const Board& board, uint64_t rootKey,
                         const TTSlot* table, const uint64_t (&keys)[2][400], int depthFrom,
                         int depthTo, int evaluation, int nodes, int bestMove);
// BEST m unless the last BEST named it already: before the answer, and for a
// new best move that another thread found.
void detailBest(SearchDetail& detail, int m);
