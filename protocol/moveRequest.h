// The move request: turns the game record into a search window and a Board,
// runs the search under the watchdog, and maps the answer back to the board.
#pragma once

constexpr int WINDOW_MARGIN = 4;

// min(timeoutTurn, matchTimeLeft / 15) - 100 milliseconds.
int computeTimeBudget();

// The engine's move as a packed cell x + 20 * y.
int requestMove();
