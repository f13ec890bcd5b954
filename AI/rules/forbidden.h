// The Renju forbidden-move test for the first player, recursive through the
// key cells of open threes. Leaves the LineBoard exactly as it found it.
#pragma once
#include "AI/rules/lineBoard.h"

enum ForbiddenKind : int {
    ALLOWED = 0,
    FORBIDDEN_DOUBLE_THREE = 1,
    FORBIDDEN_DOUBLE_FOUR = 2,
    FORBIDDEN_OVERLINE = 3,
};

ForbiddenKind forbiddenMove(LineBoard& lines, int i, int j);
