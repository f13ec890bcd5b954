// Shared set-up of the search tests: a Board drawn as rows of text ('X' the
// first player, 'O' the second, anything else empty) on a whole-board window,
// with every per-search table cleared as a search clears them, the test's own
// search control, and a listener that records what a search tells it.
#pragma once
#include "AI/AIx.h"
#include "AI/alphaBeta.h"
#include "AI/candidates.h"
#include "AI/patterns/evaluation.h"
#include "AI/random.h"
#include "AI/searchControl.h"
#include "AI/searchListener.h"
#include "AI/searchRequest.h"
#include "AI/transposition.h"
#include "tests/ruleSettings.h"
#include "tests/searchRecorder.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Positions of a random game on an n x n board: the first stone in the middle,
// every later one on an empty cell at most two steps from a stone. Rows as
// SearchFixture::load reads them. The generator is the test's own, so the
// positions are the same on every platform.
struct RandomPositions {
    uint32_t state;
    explicit RandomPositions(uint32_t seed) : state(seed) {}
    int draw(int range) {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) % static_cast<uint32_t>(range));
    }
    std::vector<std::string> next(int n, int stones) {
        std::vector<std::string> rows(n, std::string(n, '.'));
        auto nearStone = [&](int x, int y) {
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const int xx = x + dx, yy = y + dy;
                    if (xx >= 0 && yy >= 0 && xx < n && yy < n && rows[yy][xx] != '.') return true;
                }
            return false;
        };
        for (int t = 0; t < stones; ++t) {
            int x = n / 2, y = n / 2;
            if (t > 0) {
                do {
                    x = draw(n), y = draw(n);
                } while (rows[y][x] != '.' || !nearStone(x, y));
            }
            rows[y][x] = t % 2 == 0 ? 'X' : 'O';
        }
        return rows;
    }
};

class SearchFixture : public ::testing::Test {
  protected:
    Board& board = ctx.board;
    // The fixture's control: ctx reads it in the node searches, chooseMove in
    // the driver's. Set its state to stop a search, its softTimeUp for the soft limit.
    SearchControl control;
    int maxDepth = MAX_DEPTH; // of the driver's searches

    // rows[y][x]; the window side is the number of rows.
    void load(const std::vector<std::string>& rows, int rule = 0) {
        const int n = static_cast<int>(rows.size());
        rules.searchWindow = {0, 0, n};
        rules.exactFive = rule == 1;
        rules.renjuRule = rule == 2;
        std::memset(&board, 0, sizeof board);
        int y = 0;
        for (const std::string& row : rows) {
            for (int x = 0; x < n && x < static_cast<int>(row.size()); ++x) {
                const int v = row[x] == 'X' ? 1 : row[x] == 'O' ? -1 : 0;
                board.cells[boardIndex(x, y)] = v;
                board.count += v != 0;
            }
            ++y;
        }
        clearCandidateTables(ctx.candidates, rules);
        clearEvaluationCaches(ctx.evaluation);
        setFixedSeed(12345);
        newSearchTables();
        ctx.positionKey = boardKey(rules, board);
        ctx.search.nodeCount = ctx.search.plyCount = ctx.search.selDepth = 0;
        ctx.search.searchStopped = false;
        ctx.search.sharing = false;
        ctx.search.widthScaleNum = ctx.search.widthScaleDen = 1;
        control.state.store(SEARCH_RUNNING);
        control.softTimeUp.store(false);
        ctx.control = &control;
        maxDepth = MAX_DEPTH;
    }

    void TearDown() override {
        clearFixedSeed();
        rules.exactFive = rules.renjuRule = false;
        ctx.control = &NEVER_STOPPED;
        ctx.search.searchStopped = false;
        ctx.search.sharing = false;
    }

    static int cell(int x, int y) { return moveNumber(rules, x, y); }

    // A child search as the driver makes it: key and ply around the call.
    int search(int m, int width, int depth, int alpha, int beta, int track, double budget) {
        const uint64_t key = stoneKey(board, m);
        ctx.positionKey ^= key;
        ++ctx.search.plyCount;
        const int v = alphaBeta(ctx, m, width, depth, alpha, beta, track, 0, budget);
        --ctx.search.plyCount;
        ctx.positionKey ^= key;
        return v;
    }

    // The table's answer for the position after m.
    ProbeResult probeAfter(int m, int depth, int alpha, int beta) {
        const uint64_t key = stoneKey(board, m);
        ctx.positionKey ^= key;
        const ProbeResult r = probeEntry(ctx.positionKey, depth, alpha, beta);
        ctx.positionKey ^= key;
        return r;
    }
};

// The search fixture with the driver run as its callers run it: a request for
// the fixture's position, the fixture's control, and a recorder as listener.
class DriverFixture : public SearchFixture {
  protected:
    SearchRecorder recorder;

    SearchRequest request(int threads = 1) const {
        SearchRequest r;
        r.rules = rules;
        r.board = board;
        r.timeBudget = 1000;
        r.softBudget = 250;
        r.threads = threads;
        r.maxDepth = maxDepth;
        return r;
    }

    // Runs chooseMove with `threads` threads and returns the lines it told.
    std::vector<std::string> choose(int& move, int threads = 1) {
        recorder = SearchRecorder{};
        move = chooseMove(ctx, request(threads), control, recorder);
        return recorder.lines;
    }
};
