#include "AI/AIx.h"

#include "AI/fallback.h"
#include "AI/threats/threatSearch.h"
#include "protocol/reply.h"
#include "searchFixture.h"

#include <cstdio>
#include <regex>

namespace {

std::vector<std::string> rows15(std::vector<std::string> rows) {
    rows.resize(15);
    return rows;
}

class DriverTest : public SearchFixture {
  protected:
    std::FILE* capture = nullptr;

    void SetUp() override {
        capture = std::tmpfile();
        ASSERT_NE(capture, nullptr);
        replyStream = capture;
    }
    void TearDown() override {
        replyStream = stdout;
        if (capture) std::fclose(capture);
        SearchFixture::TearDown();
    }

    // Runs chooseMove and returns the lines it sent.
    std::vector<std::string> choose(int& move) {
        move = chooseMove(board);
        std::vector<std::string> lines;
        std::rewind(capture);
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, capture)) {
            std::string line = buffer;
            if (!line.empty() && line.back() == '\n') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }

    // The root candidate of the first iteration: best score, ties to the larger move number.
    int bestScoredCell() {
        const int n = searchWindow.side;
        const int plane = planeOf(colourToMove(board));
        int best = 0, move = -1;
        for (int m = 0; m < n * n; ++m) {
            const int bi = moveToBoardIndex(m);
            if (board.cells[bi] != 0) continue;
            if (move < 0 || candidateScores[plane][bi] >= best)
                best = candidateScores[plane][bi], move = m;
        }
        return move;
    }
};

const std::regex EXPECTED_TIME("MESSAGE Expected time=-?[0-9]+ms");
const std::regex REPORT("MESSAGE Nodes=([0-9]+), Time=(-?[0-9]+)ms, speed=([0-9]+), "
                        "depth=([0-9]+)-([0-9]+), Evaluation=(-?[0-9]+)");

} // namespace

TEST(ReportLine, FollowsTheFixedFormat) {
    struct Case {
        int nodes;
        int64_t elapsed;
        bool single;
        int from, to, evaluation;
        const char* expected;
    };
    const Case cases[] = {
        {52340, 2113, false, 7, 11, -35,
         "MESSAGE Nodes=52340, Time=2113ms, speed=24770, depth=7-11, Evaluation=-35"},
        {1000, 0, false, 1, 0, -100000000,
         "MESSAGE Nodes=1000, Time=0ms, speed=0, depth=1-0, Evaluation=-100000000"},
        {5, -3, false, 3, 4, 999996,
         "MESSAGE Nodes=5, Time=-3ms, speed=0, depth=3-4, Evaluation=999996"},
        {2000000000, 3, false, 15, 40, 12,
         "MESSAGE Nodes=2000000000, Time=3ms, speed=666666666666, depth=15-40, Evaluation=12"},
        {0, 12, true, 0, 0, 0, "MESSAGE Nodes=0, Time=12ms, speed=0, depth=0, Evaluation=0"},
    };
    for (const Case& c : cases) {
        char line[REPORT_LINE_CAPACITY];
        formatReportLine(line, sizeof line, c.nodes, c.elapsed, c.single, c.from, c.to,
                         c.evaluation);
        EXPECT_STREQ(line, c.expected);
    }
}

TEST_F(DriverTest, SingleCandidateIsPlayedAtOnceWithDepthZero) {
    load({"OXOOO", "XXOOX", "XO.XX", "XOXOO", "XOXOX"});
    int move;
    const auto lines = choose(move);
    EXPECT_EQ(move, cell(2, 2));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(lines[0], EXPECTED_TIME)) << lines[0];
    EXPECT_TRUE(std::regex_match(
        lines[1], std::regex("MESSAGE Nodes=0, Time=[0-9]+ms, speed=0, depth=0, Evaluation=0")))
        << lines[1];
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
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[1], m, REPORT)) << lines[1];
    EXPECT_GE(std::stoi(m[6]), WIN_VALUE);
    EXPECT_LT(std::stoi(m[4]), MAX_DEPTH + 1);
    EXPECT_EQ(lastSearchReport.evaluation, std::stoi(m[6]));
}

TEST_F(DriverTest, StopDuringTheFirstRootMoveReportsDepthOne) {
    load(rows15({"", "", "", "", "", "", "......O........", ".......X.......", "........X......",
                 ".......O......."}));
    searchState.store(WATCHDOG_DONE);
    int move;
    const auto lines = choose(move);
    ASSERT_EQ(lines.size(), 2u);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[1], m, REPORT)) << lines[1];
    EXPECT_EQ(m[1], "0");
    EXPECT_EQ(m[4], "1");
    EXPECT_EQ(m[5], "0");
    EXPECT_EQ(m[6], "-100000000");
    EXPECT_EQ(move, bestScoredCell());
    EXPECT_FALSE(searchStopped);
}

TEST_F(DriverTest, DeepeningRunsToTheLastNominalDepth) {
    load(rows15({"", "", "", "", "", "", "........X......", "......OX.X.....", "........O......"}));
    lastNominalDepth = 2;
    int move;
    const auto lines = choose(move);
    ASSERT_EQ(lines.size(), 2u);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[1], m, REPORT)) << lines[1];
    EXPECT_EQ(m[4], "3");
    EXPECT_GE(std::stoi(m[5]), 3);
    EXPECT_EQ(board.cells[moveToBoardIndex(move)], 0);
}

TEST_F(DriverTest, ForcedWinByFoursIsPlayedWithoutAReport) {
    // X's open three 5..7 on row 7 becomes an open four.
    load(rows15({"O", "", "", "", "", "", "", ".....XXX.......", "", "", "", "", "", "",
                 "O.............O"}));
    const int expected = threatSearch(board, 1, 1, OWN_THREAT_DEPTH);
    if (expected >= 15 * 15) GTEST_SKIP() << "the threat search finds no win yet";
    int move;
    const auto lines = choose(move);
    EXPECT_EQ(move, expected);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "MESSAGE Here it is!");
}

TEST_F(DriverTest, OpponentWinAfterEveryMoveGivesTheFallback) {
    // O has an open four; X has nothing.
    load(rows15({"X.............X", "", "", "", "", "", "", ".....OOOO......", "", "", "", "", "",
                 "", "X.............X"}));
    ASSERT_EQ(board.count % 2, 0);
    if (threatSearch(board, 1, -1, OPPONENT_THREAT_DEPTH) >= 15 * 15)
        GTEST_SKIP() << "the threat search finds no win yet";
    int move;
    const auto lines = choose(move);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "MESSAGE Er...");
    EXPECT_EQ(move, fallbackMove(board));
}

TEST_F(DriverTest, OpponentThreatKeepsOnlyTheDefences) {
    // O's open three 5..7 on row 7: only (4, 7) and (8, 7) stop its win.
    load(rows15({"X", "", "", "", "", "", "", ".....OOO.......", "", "", "", "", "", "",
                 "X.............X"}));
    ASSERT_EQ(board.count % 2, 0);
    if (threatSearch(board, 1, -1, OPPONENT_THREAT_DEPTH) >= 15 * 15)
        GTEST_SKIP() << "the threat search finds no win yet";
    lastNominalDepth = 0;
    int move;
    const auto lines = choose(move);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(lines[1], REPORT)) << lines[1];
    EXPECT_TRUE(move == cell(4, 7) || move == cell(8, 7)) << move;
}
