// Exact rule checks about one stone on one bordered line: five, overline,
// open four, number of fours, and the cells that turn an open three into a
// straight four. Pure functions of the line, the position and the rule flags.
#pragma once
#include "AI/patterns/lineClassifier.h"

constexpr int ONE_CELL = 0x100;    // | position
constexpr int TWO_CELLS = 0x10000; // | first << 8 | second

// A check about a stone of `colour` runs in exact mode (only exactly five wins).
bool exactModeFor(int colour);

int isFive(int p, const BorderedLine& line);
int isOverline(int p, const BorderedLine& line);
int isOpenFour(int p, const BorderedLine& line);
int countFours(int p, const BorderedLine& line);
int findOpenThree(int p, const BorderedLine& line);
