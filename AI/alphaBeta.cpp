#include "AI/alphaBeta.h"
// STUB: replaced by the node search.
int nodeCount = 0;
int plyCount = 0;
int selDepth = 0;
bool searchStopped = false;
int widthScaleNum = 1;
int widthScaleDen = 1;
int alphaBeta(Board&, int, int, int, int, int, int, int, double) { return 0; }
int threeDefenceCells(const BorderedLine&, int) { return 0; }
