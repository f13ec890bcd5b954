// The line pattern classifier: names the shape a stone forms along one line
// with the stones of its colour, read from the two constant pattern tables.
// Called four times per cell by the fallback chooser, the candidate scoring
// and the evaluation.
#pragma once
#include "AI/board.h"

#include <array>
#include <cstdint>

constexpr int32_t LINE_BORDER = 1024; // a cell beyond the line or outside the window
constexpr int LINE_OFFSET = 2;        // line position p is element p + LINE_OFFSET
constexpr int LINE_CAPACITY = 24;     // the longest line (20) and two border cells each side

// Two LINE_BORDER cells, the line's N cells, two LINE_BORDER cells.
using BorderedLine = std::array<int32_t, LINE_CAPACITY>;

enum PatternRank : int {
    NONE = 0,
    ONE = 1,
    OPEN_ONE = 2,
    TWO = 3,
    OPEN_TWO = 4,
    THREE = 5,
    OPEN_THREE = 6,
    FOUR = 7,
    OPEN_FOUR = 8,
    FIVE = 10,
    OVERLINE = 12,
};

// Pattern code: rank in bits 16-19, count in bits 0-3, every other bit zero.
inline int patternRank(int code) {
    return (code >> 16) & 0xF;
}
inline int patternCount(int code) {
    return code & 0xF;
}

// The pattern code of the stone at line position p, for that stone's colour
// under the rule flags of `rules`; 0 when the cell holds no stone.
int classifyLine(const Rules& rules, int p, const BorderedLine& line);
