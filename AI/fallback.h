// The fallback move chooser: a one-move pattern score for every empty cell and
// a random pick among the best, used when there is nothing to search.
#pragma once
#include "AI/board.h"

// Score of the empty cell (i, j) for `colour` to move; restores the Board.
int cellScore(Board& board, int i, int j, int colour);

// A window move number of an empty cell.
int fallbackMove(Board& board);
