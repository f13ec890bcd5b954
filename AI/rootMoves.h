// The root moves of one iteration and what the search threads of that
// iteration share while they search them. Each thread takes the next move no
// thread has taken and searches it against the best value recorded so far;
// when none is left it joins a move still being searched (below the root the
// threads spread over the siblings by putting off the positions another
// thread is on), and the first thread to finish a move records its value and
// stops the others on it. With one thread this is the plain root
// loop of principal-variation search: the moves in list order, the first with
// a full window, each later one with a null window first.
#pragma once
#include "AI/alphaBeta.h"
#include "AI/searchRequest.h"

#include <atomic>
#include <cstdint>
#include <mutex>

struct SearchContext;
struct SearchDetail;

struct RootMoves {
    int count = 0;
    int move[ROOT_WIDTH];     // window move numbers, in search order
    int depth = 0;            // nominal depth of the iteration
    double budget = 0.0;      // node budget of each move's search
    int threads = 1;          // the threads searching the iteration, numbered 0..threads - 1
    std::atomic<int> next{0}; // the entry the next thread takes
    std::atomic<bool> decided{false};       // a winning move was found: take no more
    std::atomic<bool> incomplete{false};    // a move's search was stopped by the watchdog
    std::atomic<int> selDepth{0};           // the helpers' deepest ply
    std::atomic<bool> recorded[ROOT_WIDTH]; // each entry's value is in
    std::atomic<int> searchers[ROOT_WIDTH]; // threads searching each entry
    // Each thread's context and the entry it searches (-1 none), so that a
    // thread recording an entry can stop the others on it.
    std::atomic<SearchContext*> context[MAX_SEARCH_THREADS];
    std::atomic<int> entryOf[MAX_SEARCH_THREADS];

    // The results so far, written under the mutex.
    std::mutex mutex;
    int alpha = -SEARCH_INFINITY; // the best value of the moves searched
    bool raised = false;          // some move raised alpha: later ones get null windows
    int tableValue = NO_MOVE_VALUE;
    uint8_t kind = 0;
    int bestMove = -1;
    int evaluation = 0;
};

// Makes `moves` ready for an iteration over its first `count` entries (set by
// the caller) at nominal depth `depth` searched by `threads` threads: nothing
// taken, nothing recorded, the first entry the best move until another beats it.
void beginRootMoves(RootMoves& moves, int depth, double budget, int threads, int evaluation);

// Searches root moves of `moves` on ctx (at the root position) as thread
// `thread` until every move is recorded, a win is found or the search's
// control stops it. detail, when not null, gets the thinking lines of the moves this
// thread searches.
void searchRootMoves(SearchContext& ctx, RootMoves& moves, int thread, SearchDetail* detail);
