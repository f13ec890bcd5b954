// The search driver and the entry point of a search: chooseMove answers one
// SearchRequest (AI/searchRequest.h) under its SearchControl
// (AI/searchControl.h), telling a SearchListener (AI/searchListener.h) what it
// does, by the threat searches and iterative-deepening alpha-beta. Called by
// the move request, the benchmark and the tests; it keeps no state between
// searches but the root list its threads share.
#pragma once
#include "AI/board.h"
#include "AI/searchRequest.h"

// Threat search for the opponent, also the root filter (OWN_THREAT_DEPTH for
// the side to move is the threat search's own).
constexpr int OPPONENT_THREAT_DEPTH = 7;
constexpr int ROOT_HINT_OFFSET = 1000000000; // subtracted from a root score at depths above 0

struct SearchContext;
struct SearchControl;
struct SearchDetail;
class SearchListener;

// Returns a window move number for the request's Board under its Rules,
// searched on ctx (its Board and Rules set from the request, its tables
// cleared) and, with request.threads above 1, by helpers beside the calling
// thread. Stops when `control` says so; tells `listener` what it does, on the
// calling thread, and last of all how it ended (onSearchEnd).
int chooseMove(SearchContext& ctx, const SearchRequest& request, const SearchControl& control,
               SearchListener& listener);

// How one root iteration ended.
enum class IterationEnd { Completed, Stopped, NoCandidate, SingleCandidate };

// The driver's deepening at the root.
struct RootSearch {
    int colour;
    int cellCount;
    bool oppThreat;       // the root list keeps only moves after which the opponent has no win
    int evaluation;       // of the best move so far
    int bestMove;         // window move number
    int deepestDone;      // for the report line: 0 until an iteration completes
    int reportedSelDepth; // selDepth as of the last completed iteration
};

// One iteration of the deepening at nominal depth d on ctx: the root probe,
// the root list and the search of its moves, with `helpers` helper threads.
// Updates root (bestMove always; the figures of a completed iteration).
// detail, when not null, gets the thinking lines of the moves ctx searches.
IterationEnd rootIteration(SearchContext& ctx, RootSearch& root, int d, SearchDetail* detail,
                           int helpers);

// Whether a root evaluation ends the deepening.
bool decisiveValue(int evaluation);
