// The threat-sequence search: a forced win by continuous fours for the side
// to move, with nested iterative deepening and a memo of visited positions.
#pragma once
#include "AI/board.h"

// Returns the attacker's first move of a forced win (below side * side), or
// NO_WIN (side * side) / UNDECIDED (side * side + 1).
int threatSearch(const Board& board, int topLevel, int attacker, int depth);
