#include "AI/AIx.h"

#include "AI/alphaBeta.h"
#include "AI/candidates.h"
#include "AI/fallback.h"
#include "AI/iterationTiming.h"
#include "AI/rootMoves.h"
#include "AI/searchContext.h"
#include "AI/searchControl.h"
#include "AI/searchDetail.h"
#include "AI/searchListener.h"
#include "AI/searchThreads.h"
#include "AI/threats/threatSearch.h"
#include "AI/transposition.h"

#include <algorithm>

namespace {

// Root node budget by depth / 2: 15^(2k + 1), so depth d gets 15^(d + 1).
constexpr double NODE_BUDGETS[8] = {
    15.0,          3375.0,          759375.0,           170859375.0,
    38443359375.0, 8649755859375.0, 1946195068359375.0, 437893890380859375.0};
constexpr int NODE_BUDGET_ENTRIES = 8;

// The root list's keys beside RootMoves::move while it is built.
using RootKeys = int[ROOT_WIDTH];

// Before the first entry whose key is less than or equal: among equal keys
// the cell scanned later comes first; the last entry falls off.
void insertRoot(RootKeys& keys, int (&moves)[ROOT_WIDTH], int key, int m) {
    int k = 0;
    while (k < ROOT_WIDTH && keys[k] > key) ++k;
    if (k == ROOT_WIDTH) return;
    for (int t = ROOT_WIDTH - 1; t > k; --t) {
        keys[t] = keys[t - 1];
        moves[t] = moves[t - 1];
    }
    keys[k] = key;
    moves[k] = m;
}

void endWithReport(SearchContext& ctx, SearchListener& listener, int64_t start,
                   bool singleAtDepthZero, int depthFrom, int depthTo, int evaluation, int move) {
    ctx.search.searchStopped = false;
    const int64_t elapsed = tickMs() - start;
    if (singleAtDepthZero) depthFrom = depthTo = evaluation = 0;
    listener.onSearchEnd({SearchEnd::Reported, move, ctx.search.nodeCount, elapsed,
                          singleAtDepthZero, depthFrom, depthTo, evaluation});
}

// Whether the opponent has no forced win by fours after colour plays on Board
// index bi: the root filter while the opponent threatens one.
bool opponentHasNoWinAfter(SearchContext& ctx, int colour, int bi, int cellCount) {
    Board& board = ctx.board;
    board.cells[bi] = colour;
    ++board.count;
    const int r = threatSearch(ctx, board, 1, -colour, OPPONENT_THREAT_DEPTH);
    board.cells[bi] = 0;
    --board.count;
    return r >= cellCount;
}

// Adds the helpers' nodes to the main thread's nodeCount for the report line
// once they have returned.
void sumHelperNodes(SearchContext& ctx) {
    const int64_t nodes = ctx.search.nodeCount + finishHelpers();
    ctx.search.nodeCount = static_cast<int>(std::min<int64_t>(nodes, INT32_MAX));
}

int endWithoutReport(const SearchContext& ctx, SearchListener& listener, SearchEnd end, int move) {
    listener.onSearchEnd({end, move, ctx.search.nodeCount, 0, false, 0, 0, 0});
    return move;
}

} // namespace

IterationEnd rootIteration(SearchContext& ctx, RootSearch& root, int d, SearchDetail* detail,
                           int helpers) {
    Board& board = ctx.board;
    const Rules& rules = ctx.rules;
    const int colour = root.colour;
    const int cellCount = root.cellCount;
    const int plane = planeOf(colour);
    const int hintMove = probeRootHint(ctx.positionKey);
    // One list for every thread of the search, rebuilt by the driver for each
    // iteration; static, since it holds the lock the threads share.
    static RootMoves list;

    RootKeys keys;
    for (int k = 0; k < ROOT_WIDTH; ++k) {
        keys[k] = UNSET_KEY;
        list.move[k] = -1;
    }
    scoreCandidates(ctx.candidates, rules, board);
    for (int m = 0; m < cellCount; ++m) {
        const int bi = moveToBoardIndex(rules, m);
        if (board.cells[bi] != 0) continue;
        if (root.oppThreat && !opponentHasNoWinAfter(ctx, colour, bi, cellCount)) continue;
        const int score = ctx.candidates.candidateScores[plane][bi];
        int key;
        if (d == 0) {
            key = score;
        } else {
            if (score <= 0) continue;
            key = m == hintMove ? HINT_KEY : score - ROOT_HINT_OFFSET;
        }
        insertRoot(keys, list.move, key, m);
    }
    root.bestMove = list.move[0];

    int count = 0;
    while (count < ROOT_WIDTH && (d == 0 ? keys[count] >= 0 : keys[count] > UNSET_KEY)) ++count;
    if (count == 0) return IterationEnd::NoCandidate;
    if (count == 1) return IterationEnd::SingleCandidate;

    list.count = count;
    const double budget = NODE_BUDGETS[std::min(d / 2, NODE_BUDGET_ENTRIES - 1)] / count;
    beginRootMoves(list, d, budget, helpers + 1, root.evaluation);
    if (detail != nullptr) detailIterationBegins(*detail);
    if (helpers > 0) helpersJoin(list);
    searchRootMoves(ctx, list, 0, detail);
    if (helpers > 0) helpersLeave();

    const bool decided = list.decided.load(std::memory_order_relaxed);
    const bool stopped = list.incomplete.load(std::memory_order_relaxed) && !decided;
    // An unfinished iteration answers its first move (the last one's best)
    // until that move's own value is in: a better value of a later move,
    // found first by another thread, is not yet comparable with it.
    if (list.recorded[0].load(std::memory_order_relaxed) || decided) {
        root.bestMove = list.bestMove;
        root.evaluation = list.evaluation;
    }
    storeEntry(ctx.positionKey, d + 1, list.tableValue, list.kind,
               static_cast<int16_t>(root.bestMove));
    if (stopped) return IterationEnd::Stopped;

    root.deepestDone = std::max(root.deepestDone, d);
    root.reportedSelDepth = std::max({root.reportedSelDepth, ctx.search.selDepth,
                                      list.selDepth.load(std::memory_order_relaxed)});
    return IterationEnd::Completed;
}

bool decisiveValue(int evaluation) {
    return evaluation >= WIN_VALUE || evaluation <= -WIN_VALUE;
}

int chooseMove(SearchContext& ctx, const SearchRequest& request, const SearchControl& control,
               SearchListener& listener) {
    ctx.rules = request.rules;
    ctx.board = request.board;
    clearSearchTables(ctx);
    // Every thread of this search reads its control until it returns.
    ctx.control = &control;
    struct ControlScope {
        SearchContext& ctx;
        ~ControlScope() { ctx.control = &NEVER_STOPPED; }
    } scope{ctx};

    Board& board = ctx.board;
    const Rules& rules = ctx.rules;
    ctx.search.searchStopped = false;
    listener.onExpectedTime(request.timeBudget);
    ctx.search.nodeCount = 0;
    const int64_t start = tickMs();
    SearchDetail detail = startSearchDetail(listener, request.detail, rules.searchWindow, start);
    newSearchTables();
    ctx.search.widthScaleNum = 1;
    ctx.search.widthScaleDen = 1;

    const int n = rules.searchWindow.side;
    const int cellCount = n * n;
    ctx.positionKey = boardKey(rules, board);
    // The window holds every stone of the record, so the count tells whether it is empty.
    if (board.count == 0)
        return endWithoutReport(ctx, listener, SearchEnd::Fallback, fallbackMove(rules, board));

    const int colour = colourToMove(board);
    const int ownWin = threatSearch(ctx, board, 1, colour, OWN_THREAT_DEPTH);
    if (ownWin < cellCount) {
        listener.onForcedWin();
        return endWithoutReport(ctx, listener, SearchEnd::ThreatWin, ownWin);
    }
    const bool oppThreat = threatSearch(ctx, board, 1, -colour, OPPONENT_THREAT_DEPTH) < cellCount;

    ctx.search.plyCount = 0;
    ctx.search.selDepth = 0;
    RootSearch root{colour, cellCount, oppThreat, -SEARCH_INFINITY, -1, 0, 0};

    // The helpers take root moves of the driver's iterations; the threat
    // searches and the root list stay the driver's alone.
    const int helpers = startHelpers(ctx, std::clamp(request.threads, 1, MAX_SEARCH_THREADS) - 1);
    IterationTimes times;
    for (int d = 0; d <= request.maxDepth; d += 2) {
        const int64_t iterationStart = tickMs();
        const IterationEnd end = rootIteration(ctx, root, d, &detail, helpers);
        if (end == IterationEnd::NoCandidate) {
            sumHelperNodes(ctx);
            listener.onNoCandidate();
            const int fallback = fallbackMove(rules, board);
            detailBest(detail, fallback);
            return endWithoutReport(ctx, listener, SearchEnd::NoCandidate, fallback);
        }
        if (end == IterationEnd::SingleCandidate) {
            sumHelperNodes(ctx);
            detailBest(detail, root.bestMove);
            endWithReport(ctx, listener, start, d == 0, root.deepestDone + 1, root.reportedSelDepth,
                          root.evaluation, root.bestMove);
            return root.bestMove;
        }
        if (end == IterationEnd::Stopped) break;
        detailIterationDone(detail, board, ctx.positionKey, TranspositionTable, ZobristKeys, d + 1,
                            root.reportedSelDepth, root.evaluation,
                            static_cast<int>(std::min<int64_t>(
                                ctx.search.nodeCount + helperNodesSoFar(), INT32_MAX)),
                            root.bestMove);
        if (decisiveValue(root.evaluation)) break;
        const int64_t now = tickMs();
        addIterationTime(times, now - iterationStart);
        if (!startNextIteration(times, now - start, control.timeBudget, helpers + 1,
                                softLimitReached(control)))
            break;
    }

    sumHelperNodes(ctx);
    detailBest(detail, root.bestMove);
    endWithReport(ctx, listener, start, false, root.deepestDone + 1, root.reportedSelDepth,
                  root.evaluation, root.bestMove);
    return root.bestMove;
}
