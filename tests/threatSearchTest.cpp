#include "AI/threats/threatSearch.h"

#include "AI/alphaBeta.h"
#include "AI/threats/threatDetection.h"
#include "AI/threats/threatMemo.h"
#include "protocol/settings.h"
#include "protocol/watchdog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

enum Rule { FREESTYLE, EXACT_FIVE, RENJU };

void setRule(Rule rule) {
    exactFive = rule == EXACT_FIVE;
    renjuRule = rule == RENJU;
}

class ThreatSearch : public ::testing::Test {
  protected:
    void SetUp() override {
        savedWindow = searchWindow;
        savedExact = exactFive;
        savedRenju = renjuRule;
        setRule(FREESTYLE);
        searchState = SEARCH_RUNNING;
        searchStopped = false;
    }
    void TearDown() override {
        searchWindow = savedWindow;
        exactFive = savedExact;
        renjuRule = savedRenju;
        searchState = SEARCH_RUNNING;
        searchStopped = false;
    }

    // One string per row j, one character per column i: 'X' +1, 'O' -1, '.' empty.
    void setPosition(const std::vector<std::string>& rows) {
        const int side = static_cast<int>(rows.size());
        searchWindow.side = side;
        board = Board{};
        for (int j = 0; j < side; ++j) {
            for (int i = 0; i < side; ++i) {
                const char ch = rows[j][i];
                const int colour = ch == 'X' ? 1 : ch == 'O' ? -1 : 0;
                board.cells[boardIndex(i, j)] = colour;
                board.count += colour != 0;
            }
        }
    }

    // Searches from outside and checks that the search left its state as the
    // driver expects it: path balanced, LineBoard equal to the position.
    int search(int attacker, int depth) {
        const Board before = board;
        const int r = threatSearch(board, 1, attacker, depth);
        EXPECT_EQ(threatPath.length, 0);
        for (int i = 0; i < searchWindow.side; ++i)
            for (int j = 0; j < searchWindow.side; ++j)
                EXPECT_EQ(lineStone(threatLines, i, j), before.cells[boardIndex(i, j)]);
        LineBoard fresh;
        buildLineBoard(fresh, board);
        const int n = searchWindow.side;
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                for (int d = 0; d < LINE_DIRECTIONS; ++d) {
                    BorderedLine a, b;
                    readCellLine(threatLines, i, j, d, a);
                    readCellLine(fresh, i, j, d, b);
                    EXPECT_EQ(a, b) << "line " << d << " through " << i << "," << j;
                }
            }
        }
        return r;
    }

    int noWin() const { return searchWindow.side * searchWindow.side; }
    int undecided() const { return noWin() + 1; }

    Board board;
    SearchWindow savedWindow;
    bool savedExact, savedRenju;
};

// X to move makes two fours at (2, 2): both complete at different cells.
const std::vector<std::string> DOUBLE_FOUR = {
    "...............", //
    "...............", //
    "...XXXO........", //
    "..X............", //
    "..X............", //
    "..X............", //
    "..O............", //
    "...............", //
    "...............", //
    "...............", //
    "...............", //
    "...............", //
    "...............", //
    "...............", //
    "...............", //
};

TEST_F(ThreatSearch, AnExistingFourIsCompletedInTheFirstIteration) {
    setPosition({
        ".........", //
        ".........", //
        ".........", //
        ".........", //
        ".OXXXX...", //
        ".........", //
        "....OOO..", //
        ".........", //
        ".........", //
    });
    EXPECT_EQ(search(1, 1), moveNumber(6, 4));
    EXPECT_EQ(search(1, 8), moveNumber(6, 4));
}

TEST_F(ThreatSearch, AnOpenFourIsFoundInTheFirstIterationInScanOrder) {
    // Open threes at i = 3 (vertical) and j = 2 (horizontal): i is the outer
    // loop, so (3, 7) comes before (4, 2).
    setPosition({
        "...............", //
        "...............", //
        ".....XXX.......", //
        "...............", //
        "...............", //
        "...............", //
        "...............", //
        "...............", //
        "...X...........", //
        "...X...........", //
        "...X...........", //
        "...............", //
        "...............", //
        "...............", //
        "...............", //
    });
    EXPECT_EQ(search(1, 1), moveNumber(3, 7));
}

TEST_F(ThreatSearch, AWinThroughOneFourNeedsTheSecondIteration) {
    setPosition(DOUBLE_FOUR);
    // Depth 1: the child after the reply is at depth 0 and never looks for fives.
    EXPECT_EQ(search(1, 1), undecided());
    EXPECT_EQ(search(1, 2), moveNumber(2, 2));
    EXPECT_EQ(search(1, 8), moveNumber(2, 2));
}

TEST_F(ThreatSearch, TheDriverDepthsRunFiveAndFourIterations) {
    // Positions whose first win needs exactly five (depth 8) or four (depth 7)
    // levels of attacking moves; the shallower depth is cut and stays undecided.
    struct {
        std::vector<std::string> rows;
        Rule rule;
        int attacker, shallow, deep, i, j;
    } cases[] = {
        {{"...............", "...............", "...............", "...............",
          "...............", "...............", "......X........", "...X...........",
          "...............", ".......X.......", "...X...........", "...X.X.X.......",
          "...............", "...............", "..............."},
         FREESTYLE,
         1,
         7,
         8,
         3,
         9},
        {{"...............", "...............", "...............", "...X.......X...",
          "....O.....O....", ".........O.....", "....OO.........", ".....O.O.......",
          "...............", ".......X.......", "...............", "...............",
          "...............", "...............", "..............."},
         FREESTYLE,
         -1,
         3,
         7,
         8,
         6},
        {{"...............", "...............", "...............", "...X...........",
          "....X..........", "....X..........", "......O.X......", "...X...X.......",
          "......X........", ".....X.........", "....X..........", ".......X.......",
          "...............", "...............", "..............."},
         RENJU,
         1,
         7,
         8,
         4,
         8},
    };
    for (const auto& c : cases) {
        setPosition(c.rows);
        setRule(c.rule);
        EXPECT_EQ(search(c.attacker, c.shallow), undecided());
        EXPECT_EQ(search(c.attacker, c.deep), moveNumber(c.i, c.j));
    }
}

TEST_F(ThreatSearch, OpenFoursAreTriedBeforeAnyFour) {
    std::vector<std::string> rows = DOUBLE_FOUR;
    rows[8] = "..........X....";
    rows[9] = "..........X....";
    rows[10] = "..........X....";
    setPosition(rows);
    EXPECT_EQ(search(1, 8), moveNumber(10, 7));
}

TEST_F(ThreatSearch, NoFourMakingMoveIsAProvenNoWin) {
    setPosition({
        ".........", //
        ".X.....X.", //
        "...X.....", //
        ".....O...", //
        "..X......", //
        "......X..", //
        "...O.....", //
        ".X.......", //
        ".........", //
    });
    EXPECT_EQ(search(1, 8), noWin());
    EXPECT_EQ(search(-1, 7), noWin());
    EXPECT_EQ(search(1, 0), undecided());
    EXPECT_EQ(search(1, -3), undecided()); // out of range: taken as depth 0
}

TEST_F(ThreatSearch, ADefenderWithAnUnstoppableFourLeavesNoWin) {
    // O has an open four; X's open three does not help, X's own four does.
    std::vector<std::string> rows = {
        "...........", //
        "...........", //
        "..OOOO.....", //
        "...........", //
        "...........", //
        "...........", //
        "...........", //
        ".....XXX...", //
        "...........", //
        "...........", //
        "...........", //
    };
    setPosition(rows);
    EXPECT_EQ(search(1, 8), noWin());
    rows[7] = "....OXXXX..";
    setPosition(rows);
    EXPECT_EQ(search(1, 8), moveNumber(9, 7));
    // O's fours completing at two different cells stop X as well.
    rows = {
        "...........", //
        ".XOOOO.....", //
        "...........", //
        "...........", //
        ".....XXX...", //
        "...........", //
        "...........", //
        ".XOOOO.....", //
        "...........", //
        "...........", //
        "...........", //
    };
    setPosition(rows);
    EXPECT_EQ(search(1, 8), noWin());
}

TEST_F(ThreatSearch, ADefenderFourForcesTheBlock) {
    // O's four completes at (6, 2). Blocking there makes no X four, so the open
    // three at j = 7 is never played.
    std::vector<std::string> rows = {
        "...........", //
        "...........", //
        ".XOOOO.....", //
        "...........", //
        "...........", //
        "...........", //
        "...........", //
        "..XXX......", //
        "...........", //
        "...........", //
        "...........", //
    };
    setPosition(rows);
    EXPECT_EQ(search(1, 8), noWin());
    // A block that makes an open four wins at once.
    rows[3] = "......X....";
    rows[4] = "......X....";
    rows[5] = "......X....";
    setPosition(rows);
    EXPECT_EQ(search(1, 1), moveNumber(6, 2));
}

TEST_F(ThreatSearch, RenjuDefenderForbiddenReplyWinsAtOnce) {
    // O's four at (6, 6) completes at (7, 7), a double three for X.
    setPosition({
        "...............", //
        "...............", //
        "..X............", //
        "...O...........", //
        "....O..........", //
        ".....O.X.......", //
        ".......X.......", //
        ".....XX........", //
        "...............", //
        "...............", //
        "...............", //
        "...............", //
        "...............", //
        "...............", //
        "...............", //
    });
    setRule(RENJU);
    EXPECT_EQ(search(-1, 1), moveNumber(6, 6));
    setRule(FREESTYLE);
    EXPECT_GE(search(-1, 1), noWin());
}

TEST_F(ThreatSearch, RenjuFirstPlayerNeverFoursOnAForbiddenCell) {
    setPosition(DOUBLE_FOUR);
    setRule(RENJU);
    EXPECT_EQ(search(1, 8), noWin());
    setRule(EXACT_FIVE);
    EXPECT_EQ(search(1, 8), moveNumber(2, 2));
}

TEST_F(ThreatSearch, RenjuFirstPlayerNeverBlocksOnAForbiddenCell) {
    // O's diagonal four completes at (2, 2), where X would make two fours.
    std::vector<std::string> rows = DOUBLE_FOUR;
    rows[3] = "..XO...........";
    rows[4] = "..X.O..........";
    rows[5] = "..X..O.........";
    rows[6] = "..O...O........";
    rows[7] = ".......X.......";
    setPosition(rows);
    EXPECT_EQ(search(1, 8), moveNumber(2, 2));
    setRule(RENJU);
    EXPECT_EQ(search(1, 8), noWin());
}

TEST_F(ThreatSearch, RenjuFirstPlayerSkipsAForbiddenOpenFour) {
    // (5, 3) makes an open four and a second four: forbidden under Renju.
    setPosition({
        "...............", //
        "...............", //
        "...............", //
        "......XXXO.....", //
        ".....X.........", //
        ".....X.........", //
        ".....X.........", //
        "...............", //
        "...............", //
        "...............", //
        "...............", //
        "...............", //
        "...............", //
        "...............", //
        "...............", //
    });
    EXPECT_EQ(search(1, 1), moveNumber(5, 3));
    setRule(RENJU);
    EXPECT_EQ(search(1, 1), moveNumber(5, 7));
}

TEST_F(ThreatSearch, StopsAtOnceWhenTheTimeIsOver) {
    setPosition(DOUBLE_FOUR);
    searchState = WATCHDOG_DONE;
    EXPECT_EQ(threatSearch(board, 1, 1, 8), undecided());
    EXPECT_TRUE(searchStopped);
    searchState = SEARCH_RUNNING;
    EXPECT_EQ(threatSearch(board, 1, 1, 8), undecided()); // still stopped
    searchStopped = false;
    EXPECT_EQ(threatSearch(board, 1, 1, 8), moveNumber(2, 2));
}

} // namespace
