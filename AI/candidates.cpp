#include "AI/candidates.h"
// STUB: replaced by the incremental candidate scoring.
int32_t candidateScores[2][BOARD_CELLS];
int32_t candidateClasses[2][BOARD_CELLS];
void clearCandidateTables() {}
void scoreCandidates(Board&) {}
