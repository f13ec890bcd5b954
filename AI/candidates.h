// Candidate move scoring: per-colour move-ordering scores and threat classes
// of the empty cells, kept incrementally across the calls of one move search,
// with the scores of the empty cells alone and the cells of the strong classes
// kept beside them for the alpha-beta search's scan.
// The move request zeroes the tables; the driver and the alpha-beta search read them.
#pragma once
#include "AI/board.h"
#include "AI/patterns/boardLines.h"

#include <cstdint>

constexpr int CLASS_NONE = 0;
constexpr int CLASS_FOUR = 4;
constexpr int CLASS_OPEN_FOUR = 5;
constexpr int CLASS_FIVE = 6;

// How far a change reaches along a line: the classifier looks five cells each way.
constexpr int MARK_REACH = 5;

// Score terms of a cell (see scoreCandidates).
constexpr int RENJU_FORBIDDEN_ATTACK = -100000;
constexpr int CANDIDATE_SCORE_SCALE = 5;

// Indexed [plane of colour][Board index].
extern thread_local constinit int32_t candidateScores[2][BOARD_CELLS];
extern thread_local constinit int32_t candidateClasses[2][BOARD_CELLS];
// Pattern code of a stone of the plane's colour on the cell, per direction;
// 0 for a direction not classified since the tables were zeroed.
extern thread_local constinit int32_t linePatternCodes[2][BOARD_CELLS][DIRECTIONS];
// The window's cells as they were at the end of the previous call.
extern thread_local constinit int32_t lastScoredBoard[BOARD_CELLS];

// As the Board was at the end of the previous call: the candidate score of
// each empty cell, 0 for a cell that holds a stone.
extern thread_local constinit int32_t emptyCellScores[2][BOARD_CELLS];

// Bit sets over the Board index: the cells (empty or not) whose class for the
// plane's colour is CLASS_FOUR, and those whose class is CLASS_OPEN_FOUR or
// CLASS_FIVE.
constexpr int CELL_SET_WORDS = (BOARD_CELLS + 63) / 64;
enum ClassSet { FOUR_CLASS_CELLS = 0, OPEN_FOUR_OR_FIVE_CELLS = 1 };
extern thread_local constinit uint64_t classCells[2][2][CELL_SET_WORDS]; // [plane][ClassSet][word]

// The scoring's own packed form of each cell's codes in linePatternCodes, both
// planes in one word per direction (0 for codes 0); declared here so that the
// whole state can be copied.
extern thread_local constinit uint64_t lineTermWords[BOARD_CELLS][DIRECTIONS];

// Zeroes all four tables and the sets beside them; done with the Board before every move search.
void clearCandidateTables();

// Brings the tables up to date for `board`, reclassifying only the lines that
// changed since the previous call; leaves the Board as it found it.
void scoreCandidates(Board& board);
