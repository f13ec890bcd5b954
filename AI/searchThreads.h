// The helper threads of a multi-threaded search: a pool started when a search
// first asks for them and kept for the process, each helper searching the
// driver's position with a search context of its own and the shared table.
// Called by the driver; owns the pool, the helpers' contexts and their results.
#pragma once
#include "AI/board.h"

#include <cstdint>

// The driver's root iterations, as every search thread runs them.
struct RootSearch {
    int colour;
    int cellCount;
    bool oppThreat;
    // When not null, the opponent-threat filter's answers computed once for
    // the whole search (1: a move after which the opponent has no forced win).
    const uint8_t* allowed;
    int evaluation;       // of the best move so far
    int bestMove;         // window move number
    int deepestDone;      // for the report line: 0 until an iteration completes
    int reportedSelDepth; // selDepth as of the last completed iteration
    int completed;        // deepest nominal depth completed, -1 none
    int rotation;         // the root list is searched from its entry rotation % n on; 0 main
};

// What a helper leaves when its search ends.
struct HelperResult {
    RootSearch root;
    int nodes;
};

struct SearchContext;

// Starts `helpers` helper threads (at most MAX_SEARCH_THREADS - 1) on main's
// Board, Rules and position key (copied before this returns). The
// transposition table and the keys must be ready: the helpers probe at once.
void startHelpers(const SearchContext& main, const RootSearch& root, int helpers);

// The nodes the running helpers have counted by the end of their last
// completed iteration (0 without helpers): for the thinking lines.
int64_t helperNodesSoFar();

// Waits until every helper has returned and gives their results; returns
// their number (0 without running helpers). Helpers whose iteration under way
// is deeper than keepDeeperThan run on to its end (they start no new one once
// softTimeUp is set) or to the budget; when there is none, the helpers are
// stopped at once, as a finished search stops the watchdog (searchState
// leaves SEARCH_RUNNING).
int finishHelpers(const HelperResult*& results, int keepDeeperThan);

// The main thread starts its iteration at nominal depth d; the helpers take
// their next depth from it.
void mainIterationStarted(int d);

// Whether a helper's deepening should stop every thread: it completed the
// last depth, or found a decisive value. Called from helpers.
void stopAllThreads();
