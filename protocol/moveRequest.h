// The move request: turns the game record into a search window and a Board,
// runs the search under the watchdog, and maps the answer back to the board.
// Called by the command loop; owns the one-thread engine's search context and
// sets timeBudget.
#pragma once
#include "AI/board.h"
#include "protocol/settings.h"

constexpr int WINDOW_MARGIN = 4;
constexpr int TIME_RESERVE = 100;    // milliseconds kept back from every budget
constexpr int MATCH_TIME_SHARE = 15; // a move may use 1/15 of the match time left
constexpr int NO_CELL = -1;          // requestMove's answer when no move can be made

// min(timeoutTurn, matchTimeLeft / 15) - 100 milliseconds, saturated to the int range.
int computeTimeBudget();

// True when a board size is set and the board has an empty cell.
bool canRequestMove();

// The square window the search works on: the whole board while staticWindow is
// non-zero, else the stones' bounding box widened by WINDOW_MARGIN and squared.
// Needs a non-empty record.
SearchWindow computeSearchWindow();

// Empties `board` and puts the record's stones on it for `window`.
void buildBoard(Board& board, const SearchWindow& window);

// The packed board cell of window move number m = j * side + i.
inline int windowMoveToCell(const SearchWindow& window, int m) {
    return packCell(window.originX + m % window.side, window.originY + m / window.side);
}

// The engine's move as a packed cell x + 20 * y, or NO_CELL when
// canRequestMove() is false. The cell is always empty and on the board.
int requestMove();
