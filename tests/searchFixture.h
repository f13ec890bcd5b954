// Shared set-up of the search tests: a Board drawn as rows of text ('X' the
// first player, 'O' the second, anything else empty) on a whole-board window,
// with every per-search table cleared as the move request clears them.
#pragma once
#include "AI/AIx.h"
#include "AI/alphaBeta.h"
#include "AI/candidates.h"
#include "AI/patterns/evaluation.h"
#include "AI/random.h"
#include "AI/transposition.h"
#include "protocol/reply.h"
#include "protocol/settings.h"
#include "protocol/watchdog.h"
#include "tests/ruleSettings.h"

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
        searchState.store(SEARCH_RUNNING);
        softTimeUp.store(false);
        lastNominalDepth = MAX_DEPTH;
    }

    void TearDown() override {
        clearFixedSeed();
        rules.exactFive = rules.renjuRule = false;
        searchState.store(SEARCH_RUNNING);
        ctx.search.searchStopped = false;
        ctx.search.sharing = false;
        lastNominalDepth = MAX_DEPTH;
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

// The search fixture with the engine's replies caught in a temporary file
// instead of standard output, for tests that read the lines a search sends.
class CapturedRepliesFixture : public SearchFixture {
  protected:
    std::FILE* capture = nullptr;

    void SetUp() override { restartCapture(); }
    void TearDown() override {
        replyStream = stdout;
        if (capture) std::fclose(capture);
        capture = nullptr;
        SearchFixture::TearDown();
    }

    // Forgets what was caught so far.
    void restartCapture() {
        if (capture) std::fclose(capture);
        capture = std::tmpfile();
        ASSERT_NE(capture, nullptr);
        replyStream = capture;
    }

    // The lines caught since the last restart, without their line ends.
    std::vector<std::string> capturedLines() {
        std::vector<std::string> lines;
        std::fflush(capture);
        std::rewind(capture);
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, capture)) {
            std::string line = buffer;
            if (!line.empty() && line.back() == '\n') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
};
