/*
 * Feeds single lines of engine output through a LineReader and applyLine into a LiveSearch, then
 * checks the kind of change returned and the state left behind. The state has several layers: the
 * marks of the running search, the latest figures of the best line, the list of iterations and one
 * report for each rank. The latest figures outlive a line that omits them, while an iteration or a
 * rank holds only what its own depth reported. Lines have to be fed in order, since an INFO block
 * takes effect only at its closing line.
 */
#include "board/liveSearch.h"

#include <gtest/gtest.h>

using namespace board;

namespace {

// The reader is shared by the tests of this process while the LiveSearch is each test's own, so a
// test that opens an INFO block should also close it, or the next test starts inside it.
LiveChange feed(LiveSearch& live, const std::string& line) {
    static LineReader reader; // an INFO block is read across lines
    return applyLine(live, reader.read(line));
}

} // namespace

TEST(LiveSearch, RealtimeMarks) {
    LiveSearch live;
    // Each expected change depends on the steps before it: a repeated POS or LOST changes nothing,
    // and the second REFRESH finds no searched cell left to clear.
    const std::pair<const char*, LiveChange> steps[] = {
        {"MESSAGE REALTIME POS 1,1", LiveChange::marks},
        {"MESSAGE REALTIME POS 1,1", LiveChange::none},
        {"MESSAGE REALTIME DONE 2,2", LiveChange::none}, // not the move searched
        {"MESSAGE REALTIME DONE 1,1", LiveChange::marks},
        {"MESSAGE REALTIME BEST 3,3", LiveChange::marks},
        {"MESSAGE REALTIME LOST 4,4", LiveChange::marks},
        {"MESSAGE REALTIME LOST 4,4", LiveChange::none},
        {"MESSAGE REALTIME POS 5,5", LiveChange::marks},
        {"MESSAGE REALTIME REFRESH", LiveChange::marks},
        {"MESSAGE REALTIME REFRESH", LiveChange::none},
        {"MESSAGE REALTIME BEST", LiveChange::none},
        {"MESSAGE hello", LiveChange::none},
    };
    for (const auto& [line, change] : steps) EXPECT_EQ(feed(live, line), change) << line;
    // REFRESH cleared the searched cell 5,5 but left the best move and the lost cells alone.
    EXPECT_FALSE(live.searching);
    EXPECT_EQ(live.best, (Move{3, 3}));
    EXPECT_EQ(live.lost, (std::vector<Move>{{4, 4}}));
    EXPECT_TRUE(live.iterations.empty());
}

TEST(LiveSearch, IterationLinesKeepTheFiguresTheyLeaveOut) {
    LiveSearch live;
    EXPECT_EQ(feed(live, "MESSAGE Depth=8-14, Evaluation=35, Nodes=100, Time=10ms, Speed=9, "
                         "Best=7,8, PV=h9 i10"),
              LiveChange::iteration);
    EXPECT_EQ(live.best, (Move{7, 8}));
    EXPECT_EQ(feed(live, "MESSAGE REALTIME BEST 1,2"), LiveChange::marks);
    EXPECT_EQ(live.best, (Move{1, 2}));
    // Vorlix's own report line, without Speed, Best or PV.
    EXPECT_EQ(feed(live, "MESSAGE Nodes=500, depth=9-15, Evaluation=-6500"), LiveChange::iteration);
    // Keys are found in another order and in lower case. Speed and PV still come from the first
    // line, where h9 i10 reads as 7,8 and 8,9: letters count from a = 0, numbers from 1.
    EXPECT_EQ(live.figures.depth, "9-15");
    EXPECT_EQ(live.figures.eval, -6500);
    EXPECT_EQ(live.figures.nodes, 500);
    EXPECT_EQ(live.figures.speed, 9);
    EXPECT_EQ(live.figures.pv, (std::vector<Move>{{7, 8}, {8, 9}}));
    EXPECT_EQ(live.best, (Move{1, 2}));
    ASSERT_EQ(live.iterations.size(), 2u);
    // The second iteration shows what its own line said, not the speed and PV carried over in the
    // figures.
    EXPECT_FALSE(live.iterations[1].speed);
    EXPECT_TRUE(live.iterations[1].pv.empty());
    // With the two before, 102 iterations are fed, so the list has to stop at its limit and still
    // end with the newest.
    for (int k = 0; k < 100; ++k) feed(live, "MESSAGE depth=" + std::to_string(k));
    ASSERT_EQ(live.iterations.size(), MAX_ITERATIONS_SHOWN);
    EXPECT_EQ(live.iterations.back().depth, "99");
}

TEST(LiveSearch, CellsOffTheBoardAreLeftOut) {
    LiveSearch live;
    live.size = 9;
    for (const char* line :
         {"MESSAGE REALTIME BEST 9,0", "MESSAGE REALTIME POS -1,3", "MESSAGE REALTIME LOST 2,99"})
        EXPECT_EQ(feed(live, line), LiveChange::none) << line;
    // Cells run from 0 to 8 here. The PV stops at z9, so c3 is dropped although it is on the
    // board, and the rest of the line still counts as an iteration.
    EXPECT_EQ(feed(live, "MESSAGE Depth=3, Evaluation=+12, Best=12,12, PV=a1 b2 z9 c3"),
              LiveChange::iteration);
    EXPECT_FALSE(live.best);
    EXPECT_FALSE(live.searching);
    EXPECT_TRUE(live.lost.empty());
    EXPECT_EQ(live.figures.eval, 12);
    EXPECT_EQ(live.figures.pv, (std::vector<Move>{{0, 0}, {1, 1}}));
}

// The analysis GUIs' lines feed the same state; a line beyond the best goes to its rank only.
TEST(LiveSearch, AnalysisDialectLines) {
    LiveSearch live;
    live.size = 15;
    for (const char* line :
         {"INFO PV 0", "INFO DEPTH 22", "INFO SELDEPTH 27", "INFO TOTALNODES 1409083",
          "INFO EVAL 828", "INFO WINRATE 0.964838", "INFO BESTLINE 10,10 11,11 15,9 9,7"})
        EXPECT_EQ(feed(live, line), LiveChange::none) << line;
    EXPECT_EQ(feed(live, "INFO PV DONE"), LiveChange::iteration);
    EXPECT_EQ(live.best, (Move{10, 10}));
    EXPECT_EQ(live.figures.depth, "22-27");
    EXPECT_EQ(live.figures.nodes, 1409083);
    EXPECT_EQ(live.figures.winRate, 0.964838);
    EXPECT_EQ(live.figures.pv, (std::vector<Move>{{10, 10}, {11, 11}})); // cut at the edge
    // Number 2 in the message is index 1 of the ranks. The best line's eval and the iteration
    // count stay as they were, though the change is reported as an iteration.
    EXPECT_EQ(feed(live, "MESSAGE (2) 680 | 22-30 | J8 G8 G10"), LiveChange::iteration);
    EXPECT_EQ(live.figures.eval, 828);
    EXPECT_EQ(live.best, (Move{10, 10}));
    ASSERT_EQ(live.ranked.size(), 2u);
    EXPECT_EQ(live.ranked[1].eval, 680);
    EXPECT_EQ(live.iterations.size(), 1u);
    EXPECT_EQ(feed(live, "MESSAGE Depth 23-31 | Eval +M9 | Time 819ms | J7 G8"),
              LiveChange::iteration);
    // A mate takes the place of the eval, and the next numeric eval takes the place of the mate,
    // so the two are not held together.
    EXPECT_FALSE(live.figures.eval);
    EXPECT_EQ(live.figures.mate, 9);
    EXPECT_EQ(live.best, (Move{9, 6}));
    EXPECT_EQ(feed(live, "MESSAGE Speed 1426K | Depth 23-31 | Eval 828 | Node 1573K | Time 1103ms"),
              LiveChange::iteration);
    EXPECT_EQ(live.figures.eval, 828);
    EXPECT_FALSE(live.figures.mate);
    // The K stands for thousands: 1426K is 1426000. This line has no moves, so the PV of the line
    // before stays.
    EXPECT_EQ(live.figures.speed, 1426000);
    EXPECT_EQ(live.figures.pv, (std::vector<Move>{{9, 6}, {6, 7}}));
}

// A search of several lines: the INFO block and the MESSAGE (k) line of one depth add up in
// their rank, a new depth takes its place, and a rank may come before the ones above it.
TEST(LiveSearch, RankedLinesOfSeveralDepths) {
    LiveSearch live;
    for (const char* line : {"INFO PV 2", "INFO DEPTH 5", "INFO SELDEPTH 9", "INFO NODES 30",
                             "INFO EVAL -4", "INFO WINRATE 0.4", "INFO BESTLINE 2,2 3,3",
                             "INFO PV DONE", "MESSAGE (3) -5 | 5-9 | C3 D4 E5"})
        feed(live, line);
    // INFO PV counts from 0 and MESSAGE (k) from 1, so PV 2 and (3) are the same rank. Both report
    // depth 5-9 and are merged: the later eval -5 and longer PV win, while nodes and win rate
    // remain from the block.
    ASSERT_EQ(live.ranked.size(), 3u);
    const Report& third = live.ranked[2];
    EXPECT_EQ(third.rank, 2);
    EXPECT_EQ(third.depth, "5-9");
    EXPECT_EQ(third.eval, -5);
    EXPECT_EQ(third.nodes, 30);
    EXPECT_EQ(third.winRate, 0.4);
    EXPECT_EQ(third.pv, (std::vector<Move>{{2, 2}, {3, 3}, {4, 4}}));
    EXPECT_FALSE(live.ranked[1].eval); // not reported yet
    EXPECT_FALSE(live.figures.eval);   // the best line's figures are rank 0's alone
    // The depth changes from 5-9 to 6-10, so the old report is dropped whole; otherwise nodes 30
    // and win rate 0.4 would appear to belong to the new depth.
    feed(live, "MESSAGE (3) +M4 | 6-10 | F6");
    EXPECT_EQ(live.ranked[2].depth, "6-10");
    EXPECT_EQ(live.ranked[2].mate, 4);
    EXPECT_FALSE(live.ranked[2].eval);
    EXPECT_FALSE(live.ranked[2].nodes);
    EXPECT_FALSE(live.ranked[2].winRate);
    EXPECT_EQ(live.ranked[2].pv, (std::vector<Move>{{5, 5}}));
    EXPECT_EQ(feed(live, "MESSAGE (11) 1 | 6 | A1"), LiveChange::none); // beyond the ranks kept
    // The best line's block and MESSAGE (1) line of one depth are one iteration.
    for (const char* line :
         {"INFO PV 0", "INFO DEPTH 6", "INFO SELDEPTH 10", "INFO NODES 90", "INFO EVAL 7",
          "INFO PV DONE", "MESSAGE (1) 8 | 6-10 | G7 H8", "MESSAGE (1) 9 | 7-11 | G7"})
        feed(live, line);
    // Depth 6-10 takes nodes 90 from the block and eval 8 and the PV from its message; depth 7-11
    // opens the second iteration. The lines of rank 2 added none.
    ASSERT_EQ(live.iterations.size(), 2u);
    EXPECT_EQ(live.iterations[0].nodes, 90);
    EXPECT_EQ(live.iterations[0].eval, 8);
    EXPECT_EQ(live.iterations[0].pv, (std::vector<Move>{{6, 6}, {7, 7}}));
    EXPECT_EQ(live.iterations[1].depth, "7-11");
    EXPECT_EQ(live.ranked[0].eval, 9);
    EXPECT_FALSE(live.ranked[0].nodes);
}
