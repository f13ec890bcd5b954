// What a search tells its caller while it runs: the listener the caller hands
// chooseMove. The search calls it on the thread that runs its root loop (the
// caller's), in the order things happen, with numbers and board cells only;
// it formats nothing. The protocol front end writes each call as a MESSAGE
// line; the benchmark and the tests keep what they need.
#pragma once
#include <cstdint>

constexpr int PV_CAPACITY = 20; // cells of a principal variation at most

// A cell in board coordinates, as the manager names it.
struct BoardCell {
    int x;
    int y;
};

// What happened to a root move (only with SHOW_REALTIME).
enum class RootMoveEvent {
    Searching, // its search began, late enough in the iteration to be worth showing
    Done,      // the search shown as Searching has ended
    Lost,      // its value proves a forced loss
    Best,      // it is the best move now, or the answer
};

// A completed iteration (only with SHOW_ITERATIONS).
struct IterationReport {
    int depthFrom; // the depth completed (nominal + 1)
    int depthTo;   // the deepest ply reached
    int evaluation;
    int nodes;         // every thread's, so far
    int64_t elapsedMs; // since the search began
    BoardCell best;
    int pvLength;
    BoardCell pv[PV_CAPACITY]; // from the side to move on
};

// How a search ended.
enum class SearchEnd {
    Fallback,    // an empty board: the fallback chooser's move
    ThreatWin,   // a forced win by fours
    NoCandidate, // no root candidate: the fallback chooser's move
    Reported,    // the deepening's answer, with its figures
};

// The figures of a search's end (depth and evaluation only when Reported).
struct SearchReport {
    SearchEnd end;
    int move;          // window move number returned
    int nodes;         // every thread's
    int64_t elapsedMs; // since the search began (0 unless Reported)
    bool depthZero;    // the one candidate of the first iteration, played at once
    int depthFrom;     // the deepest completed nominal depth + 1
    int depthTo;       // the deepest ply of a completed iteration
    int evaluation;
};

// Every call does nothing unless overridden.
class SearchListener {
  public:
    virtual ~SearchListener() = default;
    // The search began with this budget in milliseconds.
    virtual void onExpectedTime(int /*budgetMs*/) {}
    // The side to move wins by fours; the search ends with that move.
    virtual void onForcedWin() {}
    // No root candidate is left; the search ends with the fallback's move.
    virtual void onNoCandidate() {}
    virtual void onRootMove(RootMoveEvent /*event*/, BoardCell /*cell*/) {}
    // A new iteration's best moves follow (only with SHOW_REALTIME).
    virtual void onRefresh() {}
    virtual void onIteration(const IterationReport& /*iteration*/) {}
    // The last call of every search.
    virtual void onSearchEnd(const SearchReport& /*report*/) {}
};
