// The alpha-beta node search below the root, the score scale it shares with
// the driver, and the search-wide counters and stop flag.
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

extern int nodeCount;
extern int plyCount;
extern int selDepth;
extern bool searchStopped;
extern int widthScaleNum;
extern int widthScaleDen;

int alphaBeta(Board& board, int move, int width, int depth, int alpha, int beta,
              int trackSelDepth, int plyParity, double nodeBudget);

// Cells that stop an open three through the stone at line position q; 0 for none.
int threeDefenceCells(const BorderedLine& line, int q);
