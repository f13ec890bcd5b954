// Static evaluation of a search position from the line patterns of every
// stone, with pattern counts cached per stone and updated incrementally.
// The move request clears the caches; the alpha-beta search calls evaluate at leaves.
#pragma once
#include "AI/board.h"

void clearEvaluationCaches();

// Score of the position for `side`, the colour of the stone just placed.
int evaluate(const Board& board, int side, int plyParity);
