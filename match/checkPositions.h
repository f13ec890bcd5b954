// The positions the protocol check sets with BOARD, in play order from black's first stone:
// quiet middle games for the time and colour items, and the tactical ones with the answers
// that pass. The check's items read them; they are constants.
#pragma once
#include "manager/game.h"

#include <string>
#include <vector>

namespace match {

constexpr int CHECK_SIZE = 15; // the board of every position below

// A few stones in the centre, black to move (engine first) or white to move (engine second).
const std::vector<manager::Move>& middleGameBlackToMove();
const std::vector<manager::Move>& middleGameWhiteToMove();

// Black to move with a four on the top row that only 0,0 completes; the last stone is white's.
const std::vector<manager::Move>& fourOnTheEdge();

struct TacticalPosition {
    std::string name; // the check item: "make five (engine first)"
    manager::Rule rule;
    std::vector<manager::Move> moves;
    std::vector<manager::Move> answers; // the moves that pass; empty: any legal move passes
    std::string task;                   // what the engine had to do: "make five at 4,7 or 9,7"
    std::vector<manager::Move> misread; // answers that show the colours of BOARD read reversed
};

const std::vector<TacticalPosition>& tacticalPositions();

} // namespace match
