// The fallback move chooser: a one-move pattern score for every empty cell and
// a random pick among the best, used when there is nothing to search. Called by
// the search driver; owns no state (it reseeds the shared random generator).
#pragma once
#include "AI/board.h"
#include "AI/patterns/boardLines.h"

#include <array>

// The four lines through one window cell, in the direction order of
// boardLines.h, with the cell's position on each.
struct CellLines {
    Board& board;
    std::array<BorderedLine, DIRECTIONS> lines;
    std::array<int, DIRECTIONS> position;
};

CellLines readCellLines(const Rules& rules, Board& board, int i, int j);

// Score of the empty cell (i, j) for `colour` to move: what a stone of colour
// would build there plus what an opponent stone would. Restores the Board.
int cellScore(const Rules& rules, Board& board, int i, int j, int colour);

// A window move number of an empty cell: the centre on an empty Board, else a
// random pick among the best-scoring empty cells. A window without an empty
// cell (which the protocol never asks about) gives move number 0.
int fallbackMove(const Rules& rules, Board& board);
