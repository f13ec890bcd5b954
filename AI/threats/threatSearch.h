// The threat-sequence search: a forced win by continuous fours for the side
// to move, with nested iterative deepening and a memo of visited positions.
// Called by the search driver; declares the threat search's part of a search
// context (ThreatState: its LineBoard, line of play, memo and cut-off flag).
#pragma once
#include "AI/board.h"
#include "AI/rules/lineBoard.h"
#include "AI/threats/threatMemo.h"

struct SearchContext;

// Depth arguments of the driver and their number of deepening iterations.
constexpr int OWN_THREAT_DEPTH = 8;      // runs iterations 1..5
constexpr int OWN_THREAT_ITERATIONS = 5; // what depth 8 maps to
constexpr int MAX_THREAT_ITERATIONS = 4; // what any other depth of 4 or more maps to

// Cells at distance 1 and 2 along the four lines; a move makes a four only if
// one of them holds an own stone. The order is the scan order of the search.
constexpr int NEIGHBOUR_COUNT = 16;
constexpr int NEIGHBOUR_OFFSETS[NEIGHBOUR_COUNT][2] = {
    {-2, -2}, {-1, -1}, {2, 2}, {1, 1}, {-2, 2}, {-1, 1}, {2, -2}, {1, -1},
    {2, 0},   {1, 0},   {0, 2}, {0, 1}, {-2, 0}, {-1, 0}, {0, -2}, {0, -1},
};

// Results besides a winning cell: NO_WIN = N * N (the whole tree of fours was
// searched), UNDECIDED = N * N + 1 (cut by depth or time).
inline int noWinResult(const Rules& rules) {
    return rules.searchWindow.side * rules.searchWindow.side;
}
inline int undecidedResult(const Rules& rules) {
    return rules.searchWindow.side * rules.searchWindow.side + 1;
}

struct ThreatState {
    // The search LineBoard, rebuilt from the Board at every deepening iteration;
    // equal to the freshly built one whenever a call from outside returns.
    LineBoard threatLines;
    // The moves of the current line of play.
    ThreatPath threatPath;
    ThreatMemo threatMemo;
    // Set at the start of an iteration, cleared by any node reached at depth 0.
    bool noDepthCutoff = false;
};

// topLevel is 1 for calls from outside. Returns the attacker's first move of a
// forced win (below side * side), or NO_WIN / UNDECIDED. Works on `board`
// (the context's Board, or a copy with a move tried on it) and ctx.threats;
// stops, as the alpha-beta search does, on the watchdog or ctx.search.searchStopped.
int threatSearch(SearchContext& ctx, const Board& board, int topLevel, int attacker, int depth);
