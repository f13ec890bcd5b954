// Candidate move scoring: per-colour move-ordering scores and threat classes
// of the empty cells, kept incrementally across the calls of one move search.
// The move request zeroes the tables; the driver and the alpha-beta search read them.
#pragma once
#include "AI/board.h"
#include <cstdint>

constexpr int CLASS_NONE = 0;
constexpr int CLASS_FOUR = 4;
constexpr int CLASS_OPEN_FOUR = 5;
constexpr int CLASS_FIVE = 6;

// Indexed [plane of colour][Board index].
extern int32_t candidateScores[2][BOARD_CELLS];
extern int32_t candidateClasses[2][BOARD_CELLS];

void clearCandidateTables();

// Brings the tables up to date for `board`; leaves the Board as it found it.
void scoreCandidates(Board& board);
