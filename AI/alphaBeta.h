// The alpha-beta node search below the root, the score scale it shares with
// the driver, and the search-wide counters and stop flag. Called by the driver
// once per root candidate and by itself; owns the counters declared here,
// one set per search thread.
#pragma once
#include "AI/board.h"
#include "AI/patterns/lineClassifier.h"

// Score scale, from the side to move's point of view.
constexpr int WIN_VALUE = 6500;
constexpr int THREAT_VALUE = 1500;
constexpr int MATE_SCORE = 1000000;
constexpr int NO_MOVE_VALUE = -200000000;
constexpr int SEARCH_INFINITY = 100000000;
constexpr int UNSET_KEY = -1000000000;
constexpr int ROOT_WIDTH = 30;

// Move ordering and the forced-position rules of a node.
constexpr int FIVE_SCORE = 500000;
constexpr int KEY_OFFSET = 300000000;
constexpr int HINT_KEY = 100;
constexpr int DEFENCE_BONUS = 10000;
constexpr int FOUR_BONUS = 3000;
constexpr int NON_DEFENCE_PENALTY = 5000;
constexpr int EXTENSION_DEPTH = 2;
constexpr double EXTENSION_BUDGET = 0.5;
constexpr int TT_WIN_PLY = 4;

extern thread_local constinit int nodeCount;
extern thread_local constinit int plyCount;
extern thread_local constinit int selDepth;
extern thread_local constinit bool searchStopped;
extern thread_local constinit int widthScaleNum;
extern thread_local constinit int widthScaleDen;

int alphaBeta(Board& board, int move, int width, int depth, int alpha, int beta, int trackSelDepth,
              int plyParity, double nodeBudget);

// Answers of threeDefenceCells, packed by line position:
//   two cells:   first | second << 8 | TWO_DEFENCE_CELLS
//   three cells: third | first << 8 | second << 16 | THREE_DEFENCE_CELLS
// so an answer of THREE_DEFENCE_CELLS or more names three cells.
constexpr int TWO_DEFENCE_CELLS = 0x10000;
constexpr int THREE_DEFENCE_CELLS = 0x1000000;

// Cells that stop an open three through the stone at line position q; 0 for none.
int threeDefenceCells(const BorderedLine& line, int q);
