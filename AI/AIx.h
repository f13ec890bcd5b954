// The search driver: chooses the engine's move for the Board of one move
// request, by the threat searches and iterative-deepening alpha-beta.
#pragma once
#include "AI/board.h"

// Returns a window move number; leaves the Board unchanged.
int chooseMove(Board& board);
