// What one search is asked to do: the position and its rules, the time it may
// take, the threads that search it, the thinking to show and how deep to go.
// The caller fills it (the move request from the game record and the
// settings; the benchmark and the tests from their own positions) and hands
// it to chooseMove (AI/AIx.h), the entry point of a search, which reads
// nothing else of its caller.
#pragma once
#include "AI/board.h"

constexpr int MAX_DEPTH = 14;          // last nominal depth of the deepening: 0, 2, ..., 14
constexpr int MAX_SEARCH_THREADS = 64; // the search's own thread and at most 63 helpers

// detail bits: the thinking the listener is told of
constexpr int SHOW_REALTIME = 1;   // the root moves searched, the best so far, the proven losses
constexpr int SHOW_ITERATIONS = 2; // each completed iteration with its principal variation

struct SearchRequest {
    Rules rules;        // the window searched and the rule flags
    Board board;        // the window's stones; the side to move follows from their count
    int timeBudget = 0; // milliseconds the search may take, as announced; may be negative
    int softBudget = 0; // milliseconds after which no new iteration starts: a quarter of the budget
    int threads = 1;    // 1..MAX_SEARCH_THREADS, the search's own thread among them
    int detail = 0;     // SHOW_ bits
    int maxDepth = MAX_DEPTH; // the last nominal depth; lower for a deterministic benchmark
};
