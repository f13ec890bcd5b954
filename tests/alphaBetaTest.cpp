#include "AI/alphaBeta.h"

#include "searchFixture.h"

#include <algorithm>
#include <cstdlib>

namespace {

// A 15 x 15 board whose row y is rows[y] for the rows given, empty below.
std::vector<std::string> rows15(std::vector<std::string> rows) {
    rows.resize(15);
    return rows;
}

struct DefenceCase {
    int rule;
    const char* line; // from position 0, the rest of the 15-cell line empty
    int q;
    int expected;
};

BorderedLine makeLine(const char* text) {
    BorderedLine line;
    line.fill(LINE_BORDER);
    for (int k = 0; k < 15; ++k) line[k + LINE_OFFSET] = 0;
    for (int k = 0; text[k]; ++k)
        line[k + LINE_OFFSET] = text[k] == 'X' ? 1 : text[k] == 'O' ? -1 : 0;
    return line;
}

} // namespace

TEST_F(SearchFixture, ThreeDefenceCellsNamesTheBlockingCellsOfEachShape) {
    // Two cells: first | second << 8 | 0x10000. Three cells: the first listed in
    // bits 8-15, the second in 16-23, the third in 0-7, plus 0x1000000.
    const DefenceCase cases[] = {
        {0, "..XXX..", 2, 0x10105},
        {0, "..XXX..", 3, 0x10105},
        {0, "..XXX..", 4, 0x10105},
        {0, "O.XXX..", 3, 0x1050106},
        {0, ".X.XX.", 1, 0x1020005},
        {0, ".XX.X.", 4, 0x1030005},
        {0, "X..XXX...", 4, 0x10206},
        {1, "X..XXX...", 4, 0x1060207},
        {2, "X..XXX...", 4, 0x1060207},
        {2, "O..OOO...", 4, 0x10206},
        {0, "X.XXX..", 3, 0},
        {0, "XXX..", 1, 0},
        {0, "..XXX..", 1, 0},
        {0, "..XXXX.", 3, 0},
        {0, "..XXX.X", 3, 0},
        {0, "..XXX..X", 3, 0x10105},
        {1, "..XXX..X", 3, 0x1010005},
        {0, "............XXX", 13, 0},
        {0, ".OXXX.", 3, 0},
    };
    load(rows15({}));
    for (const DefenceCase& c : cases) {
        exactFive = c.rule == 1;
        renjuRule = c.rule == 2;
        EXPECT_EQ(threeDefenceCells(makeLine(c.line), c.q), c.expected)
            << c.line << " rule " << c.rule << " q " << c.q;
    }
}

TEST_F(SearchFixture, StopAtEntryTouchesNothing) {
    load(rows15({"", "", "", "", "", "", "", ".......X......."}));
    const Board before = board;
    searchState.store(WATCHDOG_DONE);
    EXPECT_EQ(search(cell(8, 8), ROOT_WIDTH, 4, -SEARCH_INFINITY, SEARCH_INFINITY, 1, 100.0), 0);
    EXPECT_TRUE(searchStopped);
    EXPECT_EQ(nodeCount, 0);
    EXPECT_EQ(std::memcmp(&before, &board, sizeof board), 0);

    // Once stopped, a node returns at once even when the watchdog state is clear.
    searchState.store(SEARCH_RUNNING);
    EXPECT_EQ(search(cell(8, 8), ROOT_WIDTH, 4, -SEARCH_INFINITY, SEARCH_INFINITY, 1, 100.0), 0);
    EXPECT_EQ(nodeCount, 0);
}

TEST_F(SearchFixture, ExactTableEntryEndsTheNodeBeforeScoring) {
    load(rows15({"", "", "", "", "", "", "", ".......X......."}));
    const int m = cell(8, 8);
    const uint64_t key = stoneKey(board, m);
    positionKey ^= key;
    storeEntry(3, 1234, EXACT, -1);
    positionKey ^= key;
    EXPECT_EQ(search(m, ROOT_WIDTH, 2, -SEARCH_INFINITY, SEARCH_INFINITY, 1, 100.0), 1234);
    EXPECT_EQ(nodeCount, 1);
    EXPECT_EQ(board.cells[moveToBoardIndex(m)], 0);
    for (int k = 0; k < BOARD_CELLS; ++k) ASSERT_EQ(candidateScores[0][k], 0);
}

TEST_F(SearchFixture, QuietLeafReturnsTheNegatedEvaluationAndStoresIt) {
    load(rows15({"", "", "", "", "", "", "", ".......X.......", "........O......"}));
    const int m = cell(6, 7);
    board.cells[moveToBoardIndex(m)] = 1;
    ++board.count;
    const int mover = evaluate(board, 1, 0);
    board.cells[moveToBoardIndex(m)] = 0;
    --board.count;
    ASSERT_LT(std::abs(mover), THREAT_VALUE);
    EXPECT_EQ(search(m, ROOT_WIDTH, 0, -SEARCH_INFINITY, SEARCH_INFINITY, 1, 0.5), -mover);
    EXPECT_EQ(nodeCount, 1);
    EXPECT_EQ(probeAfter(m, 0, -SEARCH_INFINITY, SEARCH_INFINITY).value, -mover);
}

TEST_F(SearchFixture, LeafLostForTheMoverScoresAWinByPly) {
    // O has a four; X plays elsewhere: the side to move, O, has won.
    load(rows15({"", "X..............", "..........X....", "", "", "", "", "..XOOOO........", "",
                 "", "", "", "............X.."}));
    ASSERT_EQ(board.count % 2, 0);
    EXPECT_EQ(search(cell(10, 10), ROOT_WIDTH, 0, -SEARCH_INFINITY, SEARCH_INFINITY, 1, 0.5),
              MATE_SCORE - 1);
}

TEST_F(SearchFixture, ThreatLeafIsSearchedAgainWithoutTouchingTheTable) {
    // X's move (6, 7) makes a four beside an open three: a threat value at the
    // leaf. The extension sees O's forced block and X's open four.
    load(rows15({".......O.......", "", "", "", "", "..........X....", "..........X....",
                 "O.OXXX....X....", "", "", "", "", "", "", "O......O......O"}));
    ASSERT_EQ(board.count % 2, 0);
    const int m = cell(6, 7);
    selDepth = 1;
    EXPECT_EQ(search(m, ROOT_WIDTH, 0, -SEARCH_INFINITY, SEARCH_INFINITY, 1, 0.5),
              -(MATE_SCORE - 3));
    // The node twice, the block, the open four.
    EXPECT_EQ(nodeCount, 4);
    EXPECT_EQ(selDepth, 1);
    const ProbeResult r = probeAfter(m, -100, -SEARCH_INFINITY, SEARCH_INFINITY);
    EXPECT_EQ(r.value, TT_NO_VALUE);
    EXPECT_EQ(r.hint, -1);
}

TEST_F(SearchFixture, BudgetOfOneExpandsADepthZeroNode) {
    load(rows15({"", "", "", "", "", "", "", ".......X.......", "........O......"}));
    const int m = cell(6, 6);
    search(m, 3, 0, -SEARCH_INFINITY, SEARCH_INFINITY, 1, 1.0);
    EXPECT_EQ(nodeCount, 4);
    // The node's entry names a best move; its children are leaves, stored at depth 0.
    const ProbeResult own = probeAfter(m, 1, -SEARCH_INFINITY, SEARCH_INFINITY);
    ASSERT_GE(own.hint, 0);
    board.cells[moveToBoardIndex(m)] = 1;
    ++board.count;
    positionKey ^= ZobristKeys[0][m];
    EXPECT_NE(probeAfter(own.hint, 0, -SEARCH_INFINITY, SEARCH_INFINITY).value, TT_NO_VALUE);
    EXPECT_EQ(probeAfter(own.hint, 1, -SEARCH_INFINITY, SEARCH_INFINITY).value, TT_NO_VALUE);
}

TEST_F(SearchFixture, FiveForTheSideToMoveEndsTheNodeWithoutChildren) {
    load(rows15({"", "X..............", "..........X....", "", "", "", "", "..XOOOO........", "",
                 "", "", "", "............X.."}));
    const int m = cell(10, 10);
    EXPECT_EQ(search(m, ROOT_WIDTH, 2, -SEARCH_INFINITY, SEARCH_INFINITY, 1, 100.0),
              MATE_SCORE - 1);
    EXPECT_EQ(nodeCount, 1);
    EXPECT_EQ(probeAfter(m, 2, -SEARCH_INFINITY, SEARCH_INFINITY).value, MATE_SCORE - 1);
}

TEST_F(SearchFixture, ForcedPositionSearchesOneChildWithTheWholeBudget) {
    // X's move (6, 7) makes a four: O must block, and only that is searched.
    const auto rows = rows15(
        {"", "", "", "", "", "", "", "..OXXX.........", "", "", "", "", "", "", "O............O."});
    load(rows);
    ASSERT_EQ(board.count % 2, 0);
    search(cell(6, 7), ROOT_WIDTH, 1, -SEARCH_INFINITY, SEARCH_INFINITY, 1, 0.5);
    EXPECT_EQ(nodeCount, 2);
    // A budget of 1 passes whole to the one child, which is expanded too.
    load(rows);
    search(cell(6, 7), ROOT_WIDTH, 0, -SEARCH_INFINITY, SEARCH_INFINITY, 1, 1.0);
    EXPECT_GT(nodeCount, 2);
}

TEST_F(SearchFixture, OpenThreeIsAnsweredOnlyAtItsEnds) {
    // O's move (7, 7) makes the open three 5..7 on row 7; X has no four.
    load(rows15({"", ".X...........X.", "", "", "", "", "", ".....OO........", "", "", "", "", "",
                 ".X............."}));
    ASSERT_EQ(board.count % 2, 1);
    search(cell(7, 7), ROOT_WIDTH, 1, -SEARCH_INFINITY, SEARCH_INFINITY, 1, 0.5);
    EXPECT_EQ(nodeCount, 3);
    const ProbeResult r = probeAfter(cell(7, 7), 2, -SEARCH_INFINITY, SEARCH_INFINITY);
    EXPECT_TRUE(r.hint == cell(4, 7) || r.hint == cell(8, 7)) << r.hint;
}

TEST_F(SearchFixture, NodeWithoutCandidatesIsValuedNoMove) {
    // The move fills the last cell; no line holds a five.
    load({"OXOOO", "XXOOX", "XO.XX", "XOXOO", "XOXOX"});
    ASSERT_EQ(board.count, 24);
    EXPECT_EQ(search(cell(2, 2), ROOT_WIDTH, 2, -SEARCH_INFINITY, SEARCH_INFINITY, 1, 10.0),
              NO_MOVE_VALUE);
    const ProbeResult r = probeAfter(cell(2, 2), 2, NO_MOVE_VALUE, SEARCH_INFINITY);
    EXPECT_EQ(r.value, NO_MOVE_VALUE);
}

TEST_F(SearchFixture, AmongEqualScoresTheLargerMoveNumberComesFirst) {
    load(rows15({"O", "", "", "", "", "", "", ".......X......."}));
    const int m = cell(14, 14);
    search(m, 1, 1, -SEARCH_INFINITY, SEARCH_INFINITY, 1, 0.5);
    // The tables still describe the node's position: find the best score and
    // the last cell (in move number order) that has it.
    board.cells[moveToBoardIndex(m)] = 1;
    const int n = searchWindow.side;
    int best = 0, expected = -1, ties = 0;
    for (int k = 0; k < n * n; ++k) {
        if (board.cells[moveToBoardIndex(k)] != 0) continue;
        const int s = candidateScores[1][moveToBoardIndex(k)];
        if (s > best)
            best = s, expected = k, ties = 1;
        else if (s == best)
            expected = k, ++ties;
    }
    board.cells[moveToBoardIndex(m)] = 0;
    ASSERT_GE(ties, 2);
    EXPECT_EQ(probeAfter(m, 2, -SEARCH_INFINITY, SEARCH_INFINITY).hint, expected);
}

TEST_F(SearchFixture, ChildValueEqualToBetaDoesNotCutOff) {
    const auto rows = rows15({"", "", "", "", "", "", "", ".......X......."});
    const int m = cell(8, 8);
    load(rows);
    const int first = search(m, 1, 1, -SEARCH_INFINITY, SEARCH_INFINITY, 1, 0.5);

    load(rows);
    search(m, 2, 1, first - 10, first, 1, 0.5);
    EXPECT_EQ(nodeCount, 3);

    load(rows);
    EXPECT_EQ(search(m, 2, 1, first - 10, first - 1, 1, 0.5), first);
    EXPECT_EQ(nodeCount, 2);
    // Stored as a lower bound: usable against beta, not as an exact value.
    EXPECT_EQ(probeAfter(m, 1, first - 100, first).value, first);
    EXPECT_EQ(probeAfter(m, 1, first, first + 100).value, TT_NO_VALUE);
}
