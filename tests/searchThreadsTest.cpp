// The driver with helper threads: legal answers under every rule and window
// size, the answer and report rules, the stop, and a one-thread search left
// exactly as it was by the threaded searches before it.
#include "AI/searchThreads.h"

#include "AI/fallback.h"
#include "AI/threats/threatSearch.h"
#include "bench/engine/deterministicSearch.h"
#include "searchFixture.h"

#include <cstdlib>
#include <string>

namespace {

class ThreadedDriver : public DriverFixture {
  protected:
    // Runs chooseMove with `threads` threads and returns the lines it told.
    std::vector<std::string> choose(int threads, int& move) {
        return DriverFixture::choose(move, threads);
    }

    bool emptyInWindow(int move) const {
        const int n = rules.searchWindow.side;
        return move >= 0 && move < n * n && board.cells[moveToBoardIndex(rules, move)] == 0;
    }
};

std::vector<std::string> rows15(std::vector<std::string> rows) {
    rows.resize(15);
    return rows;
}

} // namespace

TEST_F(ThreadedDriver, LegalAnswersUnderEveryRuleAndSize) {
    RandomPositions positions(7);
    for (int rule = 0; rule < 3; ++rule) {
        for (int n : {5, 8, 15, 20}) {
            for (int threads : {2, 4, 8}) {
                const int stones = 1 + positions.draw(n * n / 3);
                load(positions.next(n, stones), rule);
                maxDepth = 4;
                const Board before = board;
                int move;
                const auto lines = choose(threads, move);
                SCOPED_TRACE("rule " + std::to_string(rule) + " side " + std::to_string(n) +
                             " threads " + std::to_string(threads));
                ASSERT_FALSE(lines.empty());
                EXPECT_TRUE(emptyInWindow(move)) << move;
                EXPECT_EQ(recorder.report.move, move);
                const SearchReport& r = recorder.report;
                if (r.end == SearchEnd::Reported && !r.depthZero) {
                    // Unstopped, the deepening ends at the last depth or a decisive value.
                    EXPECT_TRUE(r.depthFrom == maxDepth + 1 || std::abs(r.evaluation) >= WIN_VALUE)
                        << lines.back();
                }
                EXPECT_EQ(std::memcmp(&before, &board, sizeof board), 0);
            }
        }
    }
}

TEST_F(ThreadedDriver, ReportCountsEveryThreadsNodes) {
    const auto position =
        rows15({"", "", "", "", "", "", "........X......", "......OX.X.....", "........O......"});
    load(position);
    maxDepth = 6;
    int oneMove;
    choose(1, oneMove);
    const int oneThread = recorder.report.nodes;
    load(position);
    maxDepth = 6;
    int move;
    const auto lines = choose(4, move);
    ASSERT_EQ(lines.size(), 2u);
    const SearchReport& r = recorder.report;
    EXPECT_EQ(r.end, SearchEnd::Reported);
    EXPECT_EQ(r.depthFrom, 7); // the depth of the answer: the last one, completed
    // The helpers' nodes are added: four threads to the same depth, at least
    // the one thread's search's worth between them.
    EXPECT_GT(r.nodes, oneThread);
    EXPECT_TRUE(emptyInWindow(move));
}

// A win by two open threes, which the threat search by fours does not find:
// the thread whose move wins ends the iteration for every thread, and the
// search ends there with the win, as with one thread.
TEST_F(ThreadedDriver, AWinFoundByAnyThreadEndsTheSearch) {
    const auto position = rows15({"", "", "............O", "...O", "", "........X", "........X",
                                  "......XX", "", "....O", "", "...........X", "..O.........O"});
    load(position);
    int oneMove;
    choose(1, oneMove);
    const SearchReport one = recorder.report;
    ASSERT_GE(one.evaluation, WIN_VALUE);
    for (int threads : {4, 8}) {
        SCOPED_TRACE(::testing::Message() << threads << " threads");
        load(position);
        int move;
        const auto lines = choose(threads, move);
        ASSERT_EQ(lines.size(), 2u);
        const SearchReport& r = recorder.report;
        EXPECT_EQ(r.end, SearchEnd::Reported);
        EXPECT_GE(r.evaluation, WIN_VALUE);
        EXPECT_LE(r.depthFrom, one.depthFrom);
        EXPECT_TRUE(emptyInWindow(move));
    }
}

TEST_F(ThreadedDriver, StopBeforeTheFirstNodeAnswersTheFirstCandidate) {
    const auto position = rows15({"", "", "", "", "", "", "......O........", ".......X.......",
                                  "........X......", ".......O......."});
    load(position);
    control.state.store(WATCHDOG_DONE);
    int oneMove;
    choose(1, oneMove);
    load(position);
    control.state.store(WATCHDOG_DONE);
    int move;
    const auto lines = choose(8, move);
    EXPECT_EQ(lines, (std::vector<std::string>{"expected time",
                                               "report nodes=0 depth=1-0 evaluation=-100000000"}));
    EXPECT_EQ(move, oneMove);
    EXPECT_FALSE(ctx.search.searchStopped);
}

TEST_F(ThreadedDriver, OpponentThreatKeepsOnlyTheDefencesInEveryThread) {
    // O's open three 5..7 on row 7: only (4, 7) and (8, 7) stop its win.
    load(rows15({"X", "", "", "", "", "", "", ".....OOO.......", "", "", "", "", "", "",
                 "X.............X"}));
    if (threatSearch(ctx, board, 1, -1, OPPONENT_THREAT_DEPTH) >= 15 * 15)
        GTEST_SKIP() << "the threat search finds no win yet";
    maxDepth = 6;
    int move;
    const auto lines = choose(4, move);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(recorder.report.end, SearchEnd::Reported);
    EXPECT_TRUE(move == cell(4, 7) || move == cell(8, 7)) << move;
}

TEST_F(ThreadedDriver, OpponentWinAfterEveryMoveGivesTheFallback) {
    // O has an open four; X has nothing.
    load(rows15({"X.............X", "", "", "", "", "", "", ".....OOOO......", "", "", "", "", "",
                 "", "X.............X"}));
    if (threatSearch(ctx, board, 1, -1, OPPONENT_THREAT_DEPTH) >= 15 * 15)
        GTEST_SKIP() << "the threat search finds no win yet";
    int move;
    const auto lines = choose(4, move);
    EXPECT_EQ(lines, (std::vector<std::string>{"expected time", "no candidate"}));
    EXPECT_EQ(move, fallbackMove(rules, board));
}

// The pool keeps its threads between searches, and the main thread's state
// after threaded searches is that of any other search: the signature's
// searches give the same nodes before and after.
TEST(SearchThreads, OneThreadSearchesAreUnchangedByThreadedOnes) {
    const int64_t before = signatureNodes();
    for (int threads : {3, 6}) {
        for (const SignatureSearch& s : SIGNATURE) {
            std::vector<int> cells;
            ASSERT_TRUE(parseMoves(s.moves, s.size, cells));
            deterministicSearch(s.rule, s.size, s.seed, s.depth, cells, threads);
        }
    }
    const int64_t after = signatureNodes();
    EXPECT_EQ(before, 59922); // the recorded signature
    EXPECT_EQ(after, before);
}
