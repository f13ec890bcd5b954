/*
 * Clears a context's own tables and copies a root into another context, whose rules must be set
 * before the clearing.
 */
#include "AI/searchContext.h"

void clearSearchTables(SearchContext& ctx) {
    clearCandidateTables(ctx.candidates, ctx.rules);
    clearEvaluationCaches(ctx.evaluation);
}

void copyRootState(SearchContext& to, const SearchContext& from) {
    to.rules = from.rules;
    to.board = from.board;
    to.positionKey = from.positionKey;
    to.control = from.control;
    to.search = AlphaBetaState{};
    clearSearchTables(to);
}
