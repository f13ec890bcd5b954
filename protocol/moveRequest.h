// The move request: turns the game record and the settings into a search
// request, runs the search under the engine's search control with the
// MESSAGE-line listener, and maps the answer back to the board. Called by the
// command loop; owns the engine's search context, request and control.
#pragma once
#include "AI/board.h"
#include "AI/searchControl.h"
#include "AI/searchRequest.h"
#include "protocol/settings.h"

constexpr int WINDOW_MARGIN = 4;
constexpr int TIME_RESERVE = 100;    // milliseconds kept back from every budget
constexpr int MATCH_TIME_SHARE = 15; // a move may use 1/15 of the match time left
constexpr int SOFT_BUDGET_SHARE = 4; // no new iteration starts after 1/4 of the budget
constexpr int NO_CELL = -1;          // requestMove's answer when no move can be made

// The engine's search control: started for each move request, asked to stop
// by the input reader on STOP, waited for before the answer.
extern SearchControl engineControl;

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

// The search of the current record: its window, Board and rule flags, the
// budget with its quarter as the soft limit, the threads and the detail the
// settings ask for. Needs a non-empty record.
void fillSearchRequest(SearchRequest& request);

// The packed board cell of window move number m = j * side + i.
inline int windowMoveToCell(const SearchWindow& window, int m) {
    return packCell(window.originX + m % window.side, window.originY + m / window.side);
}

// The engine's move as a packed cell x + 20 * y, or NO_CELL when
// canRequestMove() is false. The cell is always empty and on the board.
int requestMove();
