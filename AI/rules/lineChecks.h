// Exact rule checks about one stone on one bordered line: five, overline,
// open four, number of fours, and the cells that turn an open three into a
// straight four. Used by the forbidden-move test and the threat detection;
// pure functions of the line, the position, the window side and the rule flags.
#pragma once
#include "AI/patterns/lineClassifier.h"

// findOpenThree answers: 0; ONE_CELL | position (0x100..0x113); or
// TWO_CELLS | first << 8 | second (above 0xFFFF), first the left cell.
constexpr int ONE_CELL = 0x100;
constexpr int TWO_CELLS = 0x10000;

// A check about a stone of `colour` runs in exact mode (only exactly five wins):
// under rules.exactFive for both colours, under rules.renjuRule for +1.
bool exactModeFor(const Rules& rules, int colour);

// Each takes the line position p of the stone asked about; an empty cell at p
// gives 0. N, the line's length, is rules.searchWindow.side.
int isFive(const Rules& rules, int p, const BorderedLine& line); // part of a five
int isOverline(const Rules& rules, int p,
               const BorderedLine& line); // +1 in six or more under Renju
int isOpenFour(const Rules& rules, int p,
               const BorderedLine& line); // a straight four, both ends making five
int countFours(const Rules& rules, int p,
               const BorderedLine& line); // 0, 1 or 2 fours through p on this line
int findOpenThree(const Rules& rules, int p, const BorderedLine& line);
