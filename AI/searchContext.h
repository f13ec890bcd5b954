// The state of one search thread: the Board and Rules it searches, the root's
// position key, the control that stops it, and the parts each search module
// declares for itself. Every
// search function is handed the context (or the parts it needs) by reference;
// a context is a few hundred kilobytes, so it lives in static or heap storage.
#pragma once
#include "AI/alphaBeta.h"
#include "AI/board.h"
#include "AI/candidates.h"
#include "AI/patterns/evaluation.h"
#include "AI/searchControl.h"
#include "AI/threats/threatSearch.h"

#include <cstdint>

struct SearchContext {
    Rules rules;
    Board board;
    uint64_t positionKey; // of the position the search is at; the driver sets the root's
    // The time control of the search this thread takes part in, shared by all
    // its threads and read at every node; chooseMove sets it for its search.
    const SearchControl* control = &NEVER_STOPPED;
    AlphaBetaState search;
    CandidateTables candidates;
    EvaluationState evaluation;
    ThreatState threats;
};

// Zeroes the candidate tables and the evaluation state for ctx.rules; done
// with the Board before every move search.
void clearSearchTables(SearchContext& ctx);

// Makes `to` a context for the same root as `from`: its Board, Rules,
// position key and control, with its own tables cleared and its counters at zero (the
// gathering guess at its start value). For a helper search of the same
// position; `from` is only read.
void copyRootState(SearchContext& to, const SearchContext& from);
