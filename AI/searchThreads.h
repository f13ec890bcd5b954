// The helper threads of a multi-threaded search: a pool started when a search
// first asks for them and kept for the process. Each helper has a search
// context of its own; in every iteration of the driver it takes root moves of
// the driver's list beside the driver's thread (they share the list's results
// and the transposition table). Called by the driver; owns the pool and the
// helpers' contexts.
#pragma once
#include <cstdint>

struct RootMoves;
struct SearchContext;

// Starts a search with `helpers` helper threads (at most
// MAX_SEARCH_THREADS - 1) on main's Board, Rules, position key and control, copied
// before this returns; returns how many there are (fewer when the system
// gives no more threads).
int startHelpers(const SearchContext& main, int helpers);

// The helpers search moves of the iteration `moves`, made ready by the
// caller, beside it; returns when they have begun.
void helpersJoin(RootMoves& moves);

// Waits until every helper has finished the moves it took from the iteration
// that helpersJoin gave them (each adds the deepest ply it reached to it).
void helpersLeave();

// The nodes the helpers of the search under way counted by the end of their
// last iteration (0 without helpers): for the thinking lines.
int64_t helperNodesSoFar();

// Ends the search of the helpers (they wait for the next one) and returns
// the nodes they counted in it; 0 without helpers.
int64_t finishHelpers();
