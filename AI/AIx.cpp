#include "AI/AIx.h"

#include "AI/alphaBeta.h"
#include "AI/candidates.h"
#include "AI/fallback.h"
#include "AI/searchContext.h"
#include "AI/searchDetail.h"
#include "AI/threats/threatSearch.h"
#include "AI/transposition.h"
#include "protocol/moveRequest.h"
#include "protocol/reply.h"
#include "protocol/watchdog.h"

#include <algorithm>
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

    int evaluation = -SEARCH_INFINITY;
    ctx.search.plyCount = 0;
    ctx.search.selDepth = 0;
    int deepestDone = 0;
    int reportedSelDepth = 0;
    int bestMove = -1;
    const int plane = planeOf(colour);

    for (int d = 0; d <= lastNominalDepth; d += 2) {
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
            if (oppThreat) {
                // Only moves after which the opponent has no forced win.
                board.cells[bi] = colour;
                ++board.count;
                const int r = threatSearch(ctx, board, 1, -colour, OPPONENT_THREAT_DEPTH);
                board.cells[bi] = 0;
                --board.count;
                if (r < cellCount) continue;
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
        bestMove = list.move[0];

        int count = 0;
        while (count < ROOT_WIDTH && (d == 0 ? list.key[count] >= 0 : list.key[count] > UNSET_KEY))
            ++count;
        if (count == 0) {
            sendLine("MESSAGE Er...");
            const int fallback = fallbackMove(rules, board);
            detailAnswer(detail, fallback);
            return endWithoutReport(ctx, SearchEnd::NoCandidate, fallback);
        }
        if (count == 1) {
            detailAnswer(detail, bestMove);
            sendReport(ctx, start, d == 0, deepestDone + 1, reportedSelDepth, evaluation, bestMove);
            return bestMove;
        }

        int alpha = -SEARCH_INFINITY;
        int tableValue = NO_MOVE_VALUE;
        bool raised = false;
        const double budget = NODE_BUDGETS[std::min(d / 2, NODE_BUDGET_ENTRIES - 1)] / count;
        detailIterationBegins(detail);
        for (int k = 0; k < count; ++k) {
            const int m = list.move[k];
            const uint64_t key = ZobristKeys[plane][m];
            ctx.positionKey ^= key;
            ++ctx.search.plyCount;
            ctx.search.selDepth = std::max(ctx.search.selDepth, ctx.search.plyCount);
            detailRootMoveBegins(detail, m);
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
            detailRootMoveEnds(detail, m, v, ctx.search.searchStopped, v > alpha);
            if (ctx.search.searchStopped) break;
            tableValue = std::max(tableValue, v);
            if (v > alpha) {
                alpha = v;
                evaluation = v;
                bestMove = m;
                kind = EXACT;
                raised = true;
            }
            if (v >= WIN_VALUE) break;
        }
        storeEntry(ctx.positionKey, d + 1, tableValue, kind, static_cast<int16_t>(bestMove));
        if (ctx.search.searchStopped) break;

        deepestDone = std::max(deepestDone, d);
        reportedSelDepth = std::max(reportedSelDepth, ctx.search.selDepth);
        detailIterationDone(detail, board, ctx.positionKey, TranspositionTable, ZobristKeys, d + 1,
                            reportedSelDepth, evaluation, ctx.search.nodeCount, bestMove);
        if (evaluation >= WIN_VALUE || evaluation <= -WIN_VALUE ||
            softTimeUp.load(std::memory_order_relaxed))
            break;
    }

    detailAnswer(detail, bestMove);
    sendReport(ctx, start, false, deepestDone + 1, reportedSelDepth, evaluation, bestMove);
    return bestMove;
}
