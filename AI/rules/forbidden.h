// The Renju forbidden-move test for the first player, recursive through the
// key cells of open threes. Called by the threat-sequence search; owns no
// state and leaves the LineBoard exactly as it found it.
#pragma once
#include "AI/rules/lineBoard.h"

enum ForbiddenKind : int {
    ALLOWED = 0,
    FORBIDDEN_DOUBLE_THREE = 1,
    FORBIDDEN_DOUBLE_FOUR = 2,
    FORBIDDEN_OVERLINE = 3,
};

// Whether a +1 stone on window cell (i, j) is forbidden under the Renju rule.
// The cell may be empty (a stone is put there for the test) or hold +1.
ForbiddenKind forbiddenMove(const Rules& rules, LineBoard& lines, int i, int j);

// Checks of the stone on (i, j) over its four lines.
bool makesFiveAt(const Rules& rules, const LineBoard& lines, int i, int j);
int fourCountAt(const Rules& rules, const LineBoard& lines, int i, int j);
bool overlineAt(const Rules& rules, const LineBoard& lines, int i, int j);
// Lines through (i, j) with an open three whose key cell is a legal +1 move
// that does not make five.
int realThreeCountAt(const Rules& rules, LineBoard& lines, int i, int j);
// Whether a +1 stone on (r, c) makes five; the cell is left as it was.
bool fiveIfPlayed(const Rules& rules, LineBoard& lines, int r, int c);
