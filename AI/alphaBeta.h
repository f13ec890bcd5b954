// The alpha-beta node search below the root, the score scale it shares with
// the driver, and the alpha-beta search's part of a search context (its
// counters, stop flag and gathering guess). Called by the driver once per root
// candidate and by itself.
#pragma once
#include "AI/board.h"
#include "AI/patterns/lineClassifier.h"

#include <atomic>

// Score scale, from the side to move's point of view.
constexpr int WIN_VALUE = 6500;
constexpr int THREAT_VALUE = 1500;
constexpr int MATE_SCORE = 1000000;
constexpr int NO_MOVE_VALUE = -200000000;
constexpr int SEARCH_INFINITY = 100000000;
constexpr int UNSET_KEY = -1000000000;
constexpr int ROOT_WIDTH = 30;

// Move ordering and the forced-position rules of a node.
constexpr int FIVE_SCORE = 500000;
constexpr int KEY_OFFSET = 300000000;
constexpr int HINT_KEY = 100;
constexpr int DEFENCE_BONUS = 10000;
constexpr int FOUR_BONUS = 3000;
constexpr int NON_DEFENCE_PENALTY = 5000;
constexpr int EXTENSION_DEPTH = 2;
constexpr double EXTENSION_BUDGET = 0.5;
constexpr int TT_WIN_PLY = 4;
constexpr int SHARING_DEPTH = 2;

struct SearchContext;

// A stop flag that another search thread may raise while its owner searches:
// relaxed atomic loads and stores, plain moves on the owner's hot path.
class StopFlag {
  public:
    StopFlag(bool value = false) : value_(value) {}
    StopFlag(const StopFlag& other) : value_(static_cast<bool>(other)) {}
    StopFlag& operator=(const StopFlag& other) { return *this = static_cast<bool>(other); }
    StopFlag& operator=(bool value) {
        value_.store(value, std::memory_order_relaxed);
        return *this;
    }
    operator bool() const { return value_.load(std::memory_order_relaxed); }

  private:
    std::atomic<bool> value_;
};

// One search's counters and flags; the driver sets them at the start of a search.
struct AlphaBetaState {
    int nodeCount = 0;
    int plyCount = 0; // plies below the root of the current node
    int selDepth = 0; // the deepest plyCount reached
    // Set by the search when the watchdog stops it, or by another thread
    // when this one's root move is no longer needed.
    StopFlag searchStopped = false;
    // Other threads search the same tree: nodes of depth SHARING_DEPTH and
    // more mark the positions they search and put off those others are on.
    bool sharing = false;
    // A child's width is widthScaleNum * width / widthScaleDen + 1, at most width.
    int widthScaleNum = 1;
    int widthScaleDen = 1;
    // Where the candidates' working scores start (no threat cell: the candidate
    // scores themselves): a guess of the width-th score, kept from node to node.
    // The node gathers every entry at or above it, and all of them when those
    // are fewer than its width, so the guess changes only the work, never the list.
    int gatherThreshold = 1;
};

// The value of window move `move` played on ctx.board for the side to move;
// leaves the Board, ctx.positionKey and the ply count as it found them.
int alphaBeta(SearchContext& ctx, int move, int width, int depth, int alpha, int beta,
              int trackSelDepth, int plyParity, double nodeBudget);

// Answers of threeDefenceCells, packed by line position:
//   two cells:   first | second << 8 | TWO_DEFENCE_CELLS
//   three cells: third | first << 8 | second << 16 | THREE_DEFENCE_CELLS
// so an answer of THREE_DEFENCE_CELLS or more names three cells.
constexpr int TWO_DEFENCE_CELLS = 0x10000;
constexpr int THREE_DEFENCE_CELLS = 0x1000000;

// Cells that stop an open three through the stone at line position q; 0 for none.
int threeDefenceCells(const Rules& rules, const BorderedLine& line, int q);
