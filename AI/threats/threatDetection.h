// Threat detection: fours of one stone or of one colour, with the cells that
// complete them, read from the LineBoard. Used by the threat-sequence search.
#pragma once
#include "AI/board.h"
#include "AI/rules/lineBoard.h"

// Line results of scanLineFour
constexpr int LINE_SINGLE = 0x100;   // + completion position
constexpr int LINE_DOUBLE = 0x10000; // + second << 8 + reported
// Threat codes: a window move number with one of these flags above it.
constexpr int THREAT_FOUR = 0x10000;
constexpr int THREAT_WIN = 0x1000000;

void buildLineBoard(LineBoard& lines, const Board& board);
int scanLineFour(const BorderedLine& line, int p);
int fourThreatAt(int i, int j, const LineBoard& lines);
int findFourThreats(const LineBoard& lines, int colour);
bool openFourAt(int i, int j, const LineBoard& lines);
