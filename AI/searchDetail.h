// The search's thinking, told to its listener when the request asks for it
// (its detail bits): the root moves as they are searched, and each completed
// iteration with the principal variation read from the transposition table.
// Called by the driver from the thread that runs the root loop; its only
// state is the SearchDetail the driver keeps for one search. Nothing here
// touches what the search reads.
#pragma once
#include "AI/board.h"
#include "AI/searchListener.h"
#include "AI/searchRequest.h"
#include "AI/transposition.h"

#include <cstdint>

// Searching and Done only once an iteration has run this long.
constexpr int REALTIME_DELAY_MS = 200;

// What one search's view keeps between the driver's calls.
struct SearchDetail {
    SearchListener* listener;
    int flags;              // SHOW_ bits of the request
    SearchWindow window;    // turns window move numbers into board coordinates
    int64_t searchStart;    // tick of the search's start, as for the report line
    int64_t iterationStart; // tick of the current iteration's start
    int shownBest;          // window move of the last BEST line written, -1 for none
    bool positionShown;     // Searching was told for the root move being searched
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

// The board cell of window move m.
BoardCell boardCellOf(const SearchWindow& window, int m);

// The driver's hooks; each does nothing unless its bit is set.
SearchDetail startSearchDetail(SearchListener& listener, int flags, const SearchWindow& window,
                               int64_t searchStart);
void detailIterationBegins(SearchDetail& detail);
void detailRootMoveBegins(SearchDetail& detail, int m);
// After root move m's search: Done if Searching was told, Lost when the
// search was not cut short and its value proves a forced loss, Best when it
// raised the root's best value.
void detailRootMoveEnds(SearchDetail& detail, int m, int value, bool stopped, bool newBest);
// A completed iteration: the refresh and Best, then the iteration's figures.
// The variation is read from `table` with the stone keys `keys`.
void detailIterationDone(SearchDetail& detail, const Board& board, uint64_t rootKey,
                         const TTSlot* table, const uint64_t (&keys)[2][400], int depthFrom,
                         int depthTo, int evaluation, int nodes, int bestMove);
// Best m unless the last Best named it already: before the answer, and for a
// new best move that another thread found.
void detailBest(SearchDetail& detail, int m);
