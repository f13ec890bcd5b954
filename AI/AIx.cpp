#include "AI/AIx.h"

#include "AI/alphaBeta.h"
#include "AI/candidates.h"
#include "AI/fallback.h"
#include "AI/searchContext.h"
#include "AI/searchDetail.h"
#include "AI/searchThreads.h"
#include "AI/threats/threatSearch.h"
#include "AI/transposition.h"
#include "protocol/moveRequest.h"
#include "protocol/reply.h"
#include "protocol/settings.h"
#include "protocol/watchdog.h"

#include <algorithm>
#include <climits>
#include <cstdio>

int lastNominalDepth = MAX_DEPTH;
SearchReport lastSearchReport{};

namespace {

// Root node budget by depth / 2: 15^(2k + 1), so depth d gets 15^(d + 1).
constexpr double NODE_BUDGETS[8] = {
    15.0,          3375.0,          759375.0,           170859375.0,
    38443359375.0, 8649755859375.0, 1946195068359375.0, 437893890380859375.0};
constexpr int NODE_BUDGET_ENTRIES = 8;

struct RootList {
    int key[ROOT_WIDTH];
    int move[ROOT_WIDTH];
};

// Before the first entry whose key is less than or equal: among equal keys
// the cell scanned later comes first; the last entry falls off.
void insertRoot(RootList& list, int key, int m) {
    int k = 0;
    while (k < ROOT_WIDTH && list.key[k] > key) ++k;
    if (k == ROOT_WIDTH) return;
    for (int t = ROOT_WIDTH - 1; t > k; --t) {
        list.key[t] = list.key[t - 1];
        list.move[t] = list.move[t - 1];
    }
    list.key[k] = key;
    list.move[k] = m;
}

void sendReport(SearchContext& ctx, int64_t start, bool singleAtDepthZero, int depthFrom,
                int depthTo, int evaluation, int move) {
    ctx.search.searchStopped = false;
    const int64_t elapsed = tickMs() - start;
    if (singleAtDepthZero) depthFrom = depthTo = evaluation = 0;
    char line[REPORT_LINE_CAPACITY];
    formatReportLine(line, sizeof line, ctx.search.nodeCount, elapsed, singleAtDepthZero, depthFrom,
                     depthTo, evaluation);
    sendLine(line);
    lastSearchReport = {
        SearchEnd::Reported, move, ctx.search.nodeCount, elapsed, depthFrom, depthTo, evaluation};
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

// Helpers' results of the search that ended, with their nodes added to the
// main thread's nodeCount for the report line.
const HelperResult* helperResults = nullptr;
int helperCount = 0;

void sumHelperNodes(SearchContext& ctx, int keepDeeperThan) {
    helperCount = finishHelpers(helperResults, keepDeeperThan);
    int64_t nodes = ctx.search.nodeCount;
    for (int h = 0; h < helperCount; ++h) nodes += helperResults[h].nodes;
    ctx.search.nodeCount = static_cast<int>(std::min<int64_t>(nodes, INT32_MAX));
}

// The answer of a search: the best move of the deepest iteration that some
// thread completed. A helper answers only when it completed a deeper one than
// the main thread, whose best move of an unfinished iteration is at least as
// informed as any answer of the same completed depth. When the main thread
// ended at the soft limit, the helpers' iterations under way that are deeper
// than its own run on (up to the budget): one that completes gives the answer.
const RootSearch& answeringThread(SearchContext& ctx, const RootSearch& main, bool softLimit) {
    sumHelperNodes(ctx, softLimit ? main.completed : INT_MAX);
    const RootSearch* answer = &main;
    for (int h = 0; h < helperCount; ++h)
        if (helperResults[h].root.completed > answer->completed) answer = &helperResults[h].root;
    return *answer;
}

int endWithoutReport(const SearchContext& ctx, SearchEnd end, int move) {
    lastSearchReport = {end, move, ctx.search.nodeCount, 0, 0, 0, 0};
    return move;
}

} // namespace

void formatReportLine(char* out, size_t size, int nodes, int64_t elapsedMs, bool singleAtDepthZero,
                      int depthFrom, int depthTo, int evaluation) {
    const long long elapsed = elapsedMs;
    const long long speed = elapsedMs > 0 ? static_cast<int64_t>(nodes) * 1000 / elapsedMs : 0;
    if (singleAtDepthZero)
        std::snprintf(out, size, "MESSAGE Nodes=%d, Time=%lldms, speed=%lld, depth=0, Evaluation=0",
                      nodes, elapsed, speed);
    else
        std::snprintf(out, size,
                      "MESSAGE Nodes=%d, Time=%lldms, speed=%lld, depth=%d-%d, Evaluation=%d",
                      nodes, elapsed, speed, depthFrom, depthTo, evaluation);
}

IterationEnd rootIteration(SearchContext& ctx, RootSearch& root, int d, SearchDetail* detail) {
    Board& board = ctx.board;
    const Rules& rules = ctx.rules;
    const int colour = root.colour;
    const int cellCount = root.cellCount;
    const int plane = planeOf(colour);
    const int hintMove = probeRootHint(ctx.positionKey);
    uint8_t kind = UPPER_BOUND;

    RootList list;
    for (int k = 0; k < ROOT_WIDTH; ++k) {
        list.key[k] = UNSET_KEY;
        list.move[k] = -1;
    }
    scoreCandidates(ctx.candidates, rules, board);
    for (int m = 0; m < cellCount; ++m) {
        const int bi = moveToBoardIndex(rules, m);
        if (board.cells[bi] != 0) continue;
        if (root.allowed != nullptr) {
            if (!root.allowed[m]) continue;
        } else if (root.oppThreat && !opponentHasNoWinAfter(ctx, colour, bi, cellCount)) {
            continue;
        }
        const int score = ctx.candidates.candidateScores[plane][bi];
        int key;
        if (d == 0) {
            key = score;
        } else {
            if (score <= 0) continue;
            key = m == hintMove ? HINT_KEY : score - ROOT_HINT_OFFSET;
        }
        insertRoot(list, key, m);
    }
    root.bestMove = list.move[0];

    int count = 0;
    while (count < ROOT_WIDTH && (d == 0 ? list.key[count] >= 0 : list.key[count] > UNSET_KEY))
        ++count;
    if (count == 0) return IterationEnd::NoCandidate;
    if (count == 1) return IterationEnd::SingleCandidate;

    int alpha = -SEARCH_INFINITY;
    int tableValue = NO_MOVE_VALUE;
    bool raised = false;
    const double budget = NODE_BUDGETS[std::min(d / 2, NODE_BUDGET_ENTRIES - 1)] / count;
    if (detail != nullptr) detailIterationBegins(*detail);
    for (int k = 0; k < count; ++k) {
        const int m = list.move[(k + root.rotation) % count];
        const uint64_t key = ZobristKeys[plane][m];
        ctx.positionKey ^= key;
        ++ctx.search.plyCount;
        ctx.search.selDepth = std::max(ctx.search.selDepth, ctx.search.plyCount);
        if (detail != nullptr) detailRootMoveBegins(*detail, m);
        int v;
        if (raised) {
            v = -alphaBeta(ctx, m, ROOT_WIDTH, d, -alpha - 1, -alpha, 1, 0, budget);
            if (alpha < v && v < SEARCH_INFINITY)
                v = -alphaBeta(ctx, m, ROOT_WIDTH, d, -SEARCH_INFINITY, -alpha, 1, 0, budget);
        } else {
            v = -alphaBeta(ctx, m, ROOT_WIDTH, d, -SEARCH_INFINITY, -alpha, 1, 0, budget);
        }
        --ctx.search.plyCount;
        ctx.positionKey ^= key;
        if (detail != nullptr)
            detailRootMoveEnds(*detail, m, v, ctx.search.searchStopped, v > alpha);
        if (ctx.search.searchStopped) break;
        tableValue = std::max(tableValue, v);
        if (v > alpha) {
            alpha = v;
            root.evaluation = v;
            root.bestMove = m;
            kind = EXACT;
            raised = true;
        }
        if (v >= WIN_VALUE) break;
    }
    storeEntry(ctx.positionKey, d + 1, tableValue, kind, static_cast<int16_t>(root.bestMove));
    if (ctx.search.searchStopped) return IterationEnd::Stopped;

    root.deepestDone = std::max(root.deepestDone, d);
    root.reportedSelDepth = std::max(root.reportedSelDepth, ctx.search.selDepth);
    root.completed = d;
    return IterationEnd::Completed;
}

bool decisiveValue(int evaluation) {
    return evaluation >= WIN_VALUE || evaluation <= -WIN_VALUE;
}

int chooseMove(SearchContext& ctx) {
    Board& board = ctx.board;
    const Rules& rules = ctx.rules;
    ctx.search.searchStopped = false;
    {
        char line[64];
        std::snprintf(line, sizeof line, "MESSAGE Expected time=%dms", computeTimeBudget());
        sendLine(line);
    }
    ctx.search.nodeCount = 0;
    const int64_t start = tickMs();
    SearchDetail detail = startSearchDetail(showDetail, rules.searchWindow, start);
    newSearchTables();
    ctx.search.widthScaleNum = 1;
    ctx.search.widthScaleDen = 1;

    const int n = rules.searchWindow.side;
    const int cellCount = n * n;
    ctx.positionKey = boardKey(rules, board);
    // The window holds every stone of the record, so the count tells whether it is empty.
    if (board.count == 0)
        return endWithoutReport(ctx, SearchEnd::Fallback, fallbackMove(rules, board));

    const int colour = colourToMove(board);
    const int ownWin = threatSearch(ctx, board, 1, colour, OWN_THREAT_DEPTH);
    if (ownWin < cellCount) {
        sendLine("MESSAGE Here it is!");
        return endWithoutReport(ctx, SearchEnd::ThreatWin, ownWin);
    }
    const bool oppThreat = threatSearch(ctx, board, 1, -colour, OPPONENT_THREAT_DEPTH) < cellCount;

    ctx.search.plyCount = 0;
    ctx.search.selDepth = 0;
    RootSearch root{colour, cellCount, oppThreat, nullptr, -SEARCH_INFINITY, -1, 0, 0, -1, 0};

    const int helpers = std::clamp(searchThreads, 1, MAX_SEARCH_THREADS) - 1;
    if (helpers > 0) {
        // The threat search is the main thread's alone: the filter is
        // answered once, here, for every thread and iteration.
        if (oppThreat) {
            static uint8_t allowed[BOARD_CELLS];
            for (int m = 0; m < cellCount; ++m) {
                const int bi = moveToBoardIndex(rules, m);
                allowed[m] =
                    board.cells[bi] == 0 && opponentHasNoWinAfter(ctx, colour, bi, cellCount);
            }
            root.allowed = allowed;
        }
        startHelpers(ctx, root, helpers);
    }

    bool softLimit = false;
    for (int d = 0; d <= lastNominalDepth; d += 2) {
        if (helpers > 0) mainIterationStarted(d);
        const IterationEnd end = rootIteration(ctx, root, d, &detail);
        if (end == IterationEnd::NoCandidate) {
            sumHelperNodes(ctx, INT_MAX);
            sendLine("MESSAGE Er...");
            const int fallback = fallbackMove(rules, board);
            detailAnswer(detail, fallback);
            return endWithoutReport(ctx, SearchEnd::NoCandidate, fallback);
        }
        if (end == IterationEnd::SingleCandidate) {
            sumHelperNodes(ctx, INT_MAX);
            detailAnswer(detail, root.bestMove);
            sendReport(ctx, start, d == 0, root.deepestDone + 1, root.reportedSelDepth,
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
        softLimit = softTimeUp.load(std::memory_order_relaxed);
        if (softLimit) break;
    }

    const RootSearch& answer = answeringThread(ctx, root, softLimit);
    detailAnswer(detail, answer.bestMove);
    sendReport(ctx, start, false, answer.deepestDone + 1, answer.reportedSelDepth,
               answer.evaluation, answer.bestMove);
    return answer.bestMove;
}
