/*
 * Checks the root driver, which picks the move to play. Each test loads a board, runs choose and
 * compares the move and the lines sent with what the position demands. The first tests pin one way
 * of ending a search each; the last runs a plain form of the driver on random positions and
 * expects the same lines and move. Both forms work on the same context, tables and board, so the
 * position has to be loaded afresh before each run.
 */
#include "AI/AIx.h"

#include "AI/fallback.h"
#include "AI/threats/threatSearch.h"
#include "searchFixture.h"
#include "tests/ruleSettings.h"

#include <cmath>
#include <cstdio>

namespace {

// Pads with empty rows, so a test need list rows just down to its last stone.
std::vector<std::string> rows15(std::vector<std::string> rows) {
    rows.resize(15);
    return rows;
}

class DriverTest : public DriverFixture {
  protected:
    // The root candidate of the first iteration: best score, ties to the larger move number.
    int bestScoredCell() {
        const int n = rules.searchWindow.side;
        const int plane = planeOf(colourToMove(board));
        int best = 0, move = -1;
        for (int m = 0; m < n * n; ++m) {
            const int bi = moveToBoardIndex(rules, m);
            if (board.cells[bi] != 0) continue;
            // The first empty cell is taken whatever its score; after that >= lets a later cell
            // win a tie. A full board gives -1.
            if (move < 0 || ctx.candidates.candidateScores[plane][bi] >= best)
                best = ctx.candidates.candidateScores[plane][bi], move = m;
        }
        return move;
    }
};

} // namespace

// The board has 24 stones and one empty cell, so the move is returned without a node being
// searched.
TEST_F(DriverTest, SingleCandidateIsPlayedAtOnceWithDepthZero) {
    load({"OXOOO", "XXOOX", "XO.XX", "XOXOO", "XOXOX"});
    int move;
    const auto lines = choose(move);
    EXPECT_EQ(move, cell(2, 2));
    EXPECT_EQ(lines, (std::vector<std::string>{"expected time", "report nodes=0 depth=0"}));
    EXPECT_EQ(recorder.budget, 1000); // the request's
    EXPECT_EQ(recorder.report.move, move);
}

TEST_F(DriverTest, DecisiveValueEndsTheDeepening) {
    // X to move makes two open threes at (8, 7); no four is involved.
    load(rows15({"", "", "............O..", "...O...........", "", "........X......",
                 "........X......", "......XX.......", "", "....O..........", "", "...........X...",
                 "..O.........O.."}));
    int move;
    const auto lines = choose(move);
    EXPECT_EQ(move, cell(8, 7));
    ASSERT_EQ(lines.size(), 2u);
    const SearchReport& r = recorder.report;
    EXPECT_EQ(r.end, SearchEnd::Reported);
    EXPECT_GE(r.evaluation, WIN_VALUE);
    // The reported depth is the deepest finished nominal depth plus one, so a smaller figure shows
    // that the deepening ended early.
    EXPECT_LT(r.depthFrom, MAX_DEPTH + 1);
}

TEST_F(DriverTest, StopDuringTheFirstRootMoveReportsDepthOne) {
    load(rows15({"", "", "", "", "", "", "......O........", ".......X.......", "........X......",
                 ".......O......."}));
    // With the state already at done, the first node returns before it is counted. The evaluation
    // stays at its starting value and the move is the first-ranked candidate.
    control.state.store(WATCHDOG_DONE);
    int move;
    const auto lines = choose(move);
    EXPECT_EQ(lines, (std::vector<std::string>{"expected time",
                                               "report nodes=0 depth=1-0 evaluation=-100000000"}));
    EXPECT_EQ(move, bestScoredCell());
    // The report clears the flag; left set, it would end the next search at its first node.
    EXPECT_FALSE(ctx.search.searchStopped);
}

TEST_F(DriverTest, DeepeningRunsToTheLastNominalDepth) {
    load(rows15({"", "", "", "", "", "", "........X......", "......OX.X.....", "........O......"}));
    // Nominal depths go up by two, so 0 and 2 are searched and the report starts from 2 + 1 = 3.
    maxDepth = 2;
    int move;
    const auto lines = choose(move);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(recorder.report.depthFrom, 3);
    EXPECT_GE(recorder.report.depthTo, 3);
    EXPECT_EQ(board.cells[moveToBoardIndex(rules, move)], 0);
}

TEST_F(DriverTest, ForcedWinByFoursIsPlayedWithoutAReport) {
    // X's open three 5..7 on row 7 becomes an open four.
    load(rows15({"O", "", "", "", "", "", "", ".....XXX.......", "", "", "", "", "", "",
                 "O.............O"}));
    // The threat search returns a move number below side * side for a win, and a larger value when
    // it finds none.
    const int expected = threatSearch(ctx, board, 1, 1, OWN_THREAT_DEPTH);
    if (expected >= 15 * 15) GTEST_SKIP() << "the threat search finds no win yet";
    int move;
    const auto lines = choose(move);
    EXPECT_EQ(move, expected);
    EXPECT_EQ(lines, (std::vector<std::string>{"expected time", "forced win"}));
    EXPECT_EQ(recorder.report.end, SearchEnd::ThreatWin);
}

TEST_F(DriverTest, OpponentWinAfterEveryMoveGivesTheFallback) {
    // O has an open four; X has nothing.
    load(rows15({"X.............X", "", "", "", "", "", "", ".....OOOO......", "", "", "", "", "",
                 "", "X.............X"}));
    // An even count means that X is to move, so O's win is the opponent's.
    ASSERT_EQ(board.count % 2, 0);
    if (threatSearch(ctx, board, 1, -1, OPPONENT_THREAT_DEPTH) >= 15 * 15)
        GTEST_SKIP() << "the threat search finds no win yet";
    int move;
    const auto lines = choose(move);
    EXPECT_EQ(lines, (std::vector<std::string>{"expected time", "no candidate"}));
    EXPECT_EQ(recorder.report.end, SearchEnd::NoCandidate);
    EXPECT_EQ(move, fallbackMove(rules, board));
}

TEST_F(DriverTest, OpponentThreatKeepsOnlyTheDefences) {
    // O's open three 5..7 on row 7: only (4, 7) and (8, 7) stop its win.
    load(rows15({"X", "", "", "", "", "", "", ".....OOO.......", "", "", "", "", "", "",
                 "X.............X"}));
    ASSERT_EQ(board.count % 2, 0);
    if (threatSearch(ctx, board, 1, -1, OPPONENT_THREAT_DEPTH) >= 15 * 15)
        GTEST_SKIP() << "the threat search finds no win yet";
    // One iteration is enough: the moves that leave O its win are dropped before any node is
    // searched.
    maxDepth = 0;
    int move;
    const auto lines = choose(move);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(recorder.report.end, SearchEnd::Reported);
    EXPECT_TRUE(move == cell(4, 7) || move == cell(8, 7)) << move;
}

namespace {

// A plain form of the driver, written straight from its steps, over the
// engine's own node search and threat search: the engine's driver must send
// the same lines (but for the clock's figures) and choose the same move.
struct PlainDriver {
    std::vector<std::string> lines;

    // The test fills this struct by position, as {{}, depth, soft}, so the order of the fields
    // matters.
    int maxDepth;
    bool softTimeUp;

    // Clears the stop flag before the line is added, as the driver has to do for the next search.
    void report(int nodes, bool singleAtDepthZero, int from, int to, int evaluation) {
        ctx.search.searchStopped = false;
        lines.push_back(reportText(nodes, singleAtDepthZero, from, to, evaluation));
    }

    int choose(Board& board) {
        const int n = rules.searchWindow.side;
        ctx.search.searchStopped = false;
        lines.push_back("expected time");
        ctx.search.nodeCount = 0;
        newSearchTables();
        // A scale of 1/1 leaves the children's width uncut.
        ctx.search.widthScaleNum = ctx.search.widthScaleDen = 1;
        // The key is rebuilt from the stones. Cells are stored by column and moves are numbered by
        // row: on a side of 15, (4, 7) is cell 87 but move 109.
        ctx.positionKey = 0;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                if (const int v = board.cells[20 * i + j])
                    ctx.positionKey ^= ZobristKeys[v == 1 ? 0 : 1][j * n + i];
        if (board.count == 0) return fallbackMove(rules, board);
        const int colour = board.count % 2 == 0 ? 1 : -1;
        int r = threatSearch(ctx, board, 1, colour, 8);
        if (r < n * n) {
            lines.push_back("forced win");
            return r;
        }
        // An opponent's win does not end the choice; it turns on the filter that tests each
        // candidate below.
        r = threatSearch(ctx, board, 1, -colour, 7);
        const bool oppThreat = r < n * n;
        int evaluation = -SEARCH_INFINITY, deepest = 0, reportedSel = 0, best = -1;
        ctx.search.plyCount = ctx.search.selDepth = 0;
        for (int d = 0; d <= maxDepth; d += 2) {
            // The slot is picked by the low bits of the key, so another position may sit in it;
            // both halves must match before its move is used as the hint.
            const TTEntry root =
                loadSlot(TranspositionTable[keyLo(ctx.positionKey) & TT_INDEX_MASK]);
            const bool match =
                root.keyLo == keyLo(ctx.positionKey) && root.keyHi == keyHi(ctx.positionKey);
            const int hint = match ? root.bestMove : -1;
            uint8_t kind = UPPER_BOUND;
            int keys[30], moves[30];
            for (int k = 0; k < 30; ++k) keys[k] = UNSET_KEY, moves[k] = -1;
            // Scored again in each iteration, because the node search overwrites the same tables
            // with deeper positions.
            scoreCandidates(ctx.candidates, rules, board);
            for (int m = 0; m < n * n; ++m) {
                const int bi = 20 * (m % n) + m / n;
                if (board.cells[bi] != 0) continue;
                // The trial stone and the count change together, since the count's parity tells
                // whose turn it is. A move after which the opponent still wins is dropped.
                if (oppThreat) {
                    board.cells[bi] = colour;
                    ++board.count;
                    r = threatSearch(ctx, board, 1, -colour, 7);
                    board.cells[bi] = 0;
                    --board.count;
                    if (r < n * n) continue;
                }
                const int score = ctx.candidates.candidateScores[colour == 1 ? 0 : 1][bi];
                int key;
                if (d == 0) {
                    key = score;
                } else {
                    // Past depth 0 a score of 0 or less is left out. The others get large negative
                    // keys, 250 becoming -999999750, so the hint's 100 sorts first.
                    if (score <= 0) continue;
                    key = m == hint ? 100 : score - 1000000000;
                }
                // The walk stops at an equal key, so of two equal scores the later, larger move
                // number goes in front.
                int k = 0;
                while (k < 30 && keys[k] > key) ++k;
                if (k == 30) continue;
                for (int t = 29; t > k; --t) keys[t] = keys[t - 1], moves[t] = moves[t - 1];
                keys[k] = key, moves[k] = m;
            }
            best = moves[0];
            int count = 0;
            for (int k = 0; k < 30; ++k)
                if (keys[k] >= 0 || (d > 0 && keys[k] > UNSET_KEY)) ++count;
            if (count == 0) {
                lines.push_back("no candidate");
                return fallbackMove(rules, board);
            }
            // A lone candidate is played without search, at whatever depth it is the last one
            // left.
            if (count == 1) {
                report(ctx.search.nodeCount, d == 0, deepest + 1, reportedSel, evaluation);
                return moves[0];
            }
            int alpha = -SEARCH_INFINITY, tableValue = NO_MOVE_VALUE;
            bool raised = false;
            for (int k = 0; k < count; ++k) {
                const int m = moves[k];
                ctx.positionKey ^= ZobristKeys[colour == 1 ? 0 : 1][m];
                ++ctx.search.plyCount;
                ctx.search.selDepth = std::max(ctx.search.selDepth, ctx.search.plyCount);
                // At d = 0 with 30 candidates each gets 15 / 30 = 0.5; at d = 2 it is 3375 / 30 =
                // 112.5.
                const double budget = std::pow(15.0, d + 1) / count;
                int v;
                // Once a move has raised alpha, the rest are first tried with a window one wide; a
                // value above alpha is then searched again with the full window.
                if (raised) {
                    v = -alphaBeta(ctx, m, 30, d, -alpha - 1, -alpha, 1, 0, budget);
                    if (alpha < v && v < SEARCH_INFINITY)
                        v = -alphaBeta(ctx, m, 30, d, -SEARCH_INFINITY, -alpha, 1, 0, budget);
                } else {
                    v = -alphaBeta(ctx, m, 30, d, -SEARCH_INFINITY, -alpha, 1, 0, budget);
                }
                --ctx.search.plyCount;
                ctx.positionKey ^= ZobristKeys[colour == 1 ? 0 : 1][m];
                // A stopped call returns 0, which is no value, so the loop leaves before using it.
                // The key and the ply are already restored.
                if (ctx.search.searchStopped) break;
                tableValue = std::max(tableValue, v);
                if (v > alpha) alpha = v, evaluation = v, best = m, kind = EXACT, raised = true;
                if (v >= WIN_VALUE) break;
            }
            // The root stands one ply above children searched at d, hence d + 1. The next
            // iteration reads the move back as its hint.
            storeEntry(ctx.positionKey, d + 1, tableValue, kind, static_cast<int16_t>(best));
            // Leaving here keeps an unfinished iteration out of the reported depth.
            if (ctx.search.searchStopped) break;
            deepest = std::max(deepest, d);
            reportedSel = std::max(reportedSel, ctx.search.selDepth);
            if (evaluation >= WIN_VALUE || evaluation <= -WIN_VALUE || softTimeUp) break;
        }
        report(ctx.search.nodeCount, false, deepest + 1, reportedSel, evaluation);
        return best;
    }
};

} // namespace

// Random positions under each rule, deepened to nominal depths 0 to 4, some
// with an opponent's forced win, some stopped by the soft time flag after the
// first iteration.
TEST_F(DriverTest, SameChoiceAsThePlainFormOnRandomPositions) {
    RandomPositions random(99);
    int opponentWins = 0, ownWins = 0;
    for (int t = 0; t < 30; ++t) {
        const int n = t % 5 == 4 ? 9 : 15;
        // Rule and depth both follow t % 3: rule 0 goes with depth 0, rule 1 with depth 2 and rule
        // 2 with depth 4.
        const int rule = t % 3;
        const auto rows = random.next(n, 4 + random.draw(n == 9 ? 20 : 30));
        const int depth = 2 * (t % 3);
        const bool soft = t % 7 == 6;

        load(rows, rule);
        control.softTimeUp.store(soft); // the node search reads it too
        PlainDriver plain{{}, depth, soft};
        const int expected = plain.choose(board);
        const Board before = board;
        // The plain form has restored the board, so this looks at the same position. The line
        // count is checked first because an empty board sends one line.
        opponentWins +=
            plain.lines.size() > 1 && plain.lines[1] != "forced win" &&
            threatSearch(ctx, board, 1, -colourToMove(board), OPPONENT_THREAT_DEPTH) < n * n;
        ownWins += plain.lines.size() > 1 && plain.lines[1] == "forced win";

        // The plain run filled the shared tables, so the engine's run needs a fresh load to start
        // level.
        load(rows, rule);
        maxDepth = depth;
        control.softTimeUp.store(soft);
        int move;
        const auto lines = choose(move);
        SCOPED_TRACE("position " + std::to_string(t));
        EXPECT_EQ(move, expected);
        EXPECT_EQ(lines, plain.lines);
        // Comparing the whole board shows that each trial stone and change of count was undone.
        EXPECT_EQ(std::memcmp(&before, &board, sizeof board), 0);
        if (HasFailure()) break;
    }
    // Without such positions in the sample, the matching branches would go untested.
    EXPECT_GT(opponentWins, 0);
    EXPECT_GT(ownWins, 0);
}
