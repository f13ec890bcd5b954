#include "AI/fallback.h"

#include "AI/random.h"
#include "protocol/settings.h"
#include "tests/ruleSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Rows of the window, top row first: 'X' +1, 'O' -1, '.' empty. The count is
// the number of stones unless given.
Board boardOf(const std::vector<std::string>& rows, int count = -1) {
    Board board{};
    rules.searchWindow.side = static_cast<int>(rows.size());
    int stones = 0;
    for (int j = 0; j < rules.searchWindow.side; ++j)
        for (int i = 0; i < rules.searchWindow.side; ++i) {
            const char ch = rows[j][i];
            const int v = ch == 'X' ? 1 : ch == 'O' ? -1 : 0;
            board.cells[boardIndex(i, j)] = v;
            stones += v != 0;
        }
    board.count = count >= 0 ? count : stones;
    return board;
}

// Restores the window side, the rule flags and the clock seed after each test.
class Fallback : public ::testing::Test {
  protected:
    void TearDown() override {
        rules.searchWindow.side = 15;
        rules.exactFive = rules.renjuRule = false;
        clearFixedSeed();
    }
};

// A 15 x 15 middle game, +1 to move (20 stones each), no four on the board.
const std::vector<std::string> MIDDLE_GAME = {
    "...............", "...............", "...............", "....O..........", ".....X.O.......",
    "....OXXO.X.....", "....XOOXO......", "...XOXXXOO.....", "....OXOXO.X....", "...O.XO.OX.....",
    "....X..XO......", "...............", "...............", "...............", "...............",
};

} // namespace

TEST_F(Fallback, EmptyBoardGivesTheCentre) {
    for (int side : {5, 6, 15, 20}) {
        Board board{};
        rules.searchWindow.side = side;
        const int centre = side / 2;
        EXPECT_EQ(fallbackMove(rules, board), moveNumber(rules, centre, centre)) << side;
    }
    rules.searchWindow.side = 15;
    Board board{};
    EXPECT_EQ(fallbackMove(rules, board), 112);
}

TEST_F(Fallback, CellScoreRestoresTheBoard) {
    for (bool renju : {false, true}) {
        rules.renjuRule = renju;
        Board board = boardOf(MIDDLE_GAME);
        const Board before = board;
        for (int j = 0; j < 15; ++j)
            for (int i = 0; i < 15; ++i)
                if (board.cells[boardIndex(i, j)] == 0)
                    for (int colour : {1, -1}) cellScore(rules, board, i, j, colour);
        EXPECT_EQ(std::memcmp(&board, &before, sizeof board), 0);
        fallbackMove(rules, board);
        EXPECT_EQ(std::memcmp(&board, &before, sizeof board), 0);
    }
}

TEST_F(Fallback, ScoresOfKnownShapes) {
    std::vector<std::string> lone(15, std::string(15, '.'));
    lone[0][0] = 'X';
    // Two +1 stones on row 7 and two far -1 stones: (7, 7) makes an open three.
    std::vector<std::string> three(15, std::string(15, '.'));
    three[7] = ".....XX........";
    three[0] = "O.............O";
    // Two +1 stones each on row 7 and column 7: (7, 7) makes two open threes.
    std::vector<std::string> doubleThree = three;
    doubleThree[5][7] = doubleThree[6][7] = 'X';
    doubleThree[14] = "O.............O";
    struct Case {
        const char* what;
        const std::vector<std::string>& rows;
        bool renju;
        int expected;
    };
    const Case cases[] = {
        // Four open ones to attack, nothing counted in defence.
        {"lone cell", lone, false, 5 * 4},
        // Open three and three open ones; the opponent's stone there is a one.
        {"open three", three, false, 5 * (12 + 3)},
        {"double three", doubleThree, false, 5 * (2 * 12 + 100 + 2)},
        {"forbidden double three", doubleThree, true, 5 * -100000},
    };
    for (const Case& c : cases) {
        rules.renjuRule = c.renju;
        Board board = boardOf(c.rows);
        EXPECT_EQ(cellScore(rules, board, 7, 7, colourToMove(board)), c.expected) << c.what;
    }
}

TEST_F(Fallback, CompletesOwnFiveBeforeBlocking) {
    // +1 to move: its own four (3..6 on row 7, blocked on the left) wins at
    // (7, 7); the opponent's four on row 2 (blocked on the left) at (10, 2).
    std::vector<std::string> rows(15, std::string(15, '.'));
    rows[7] = "..OXXXX........";
    rows[2] = ".....XOOOO.....";
    Board board = boardOf(rows);
    ASSERT_EQ(colourToMove(board), 1);
    EXPECT_GE(cellScore(rules, board, 7, 7, 1), 5000000);
    const int block = cellScore(rules, board, 10, 2, 1);
    EXPECT_GE(block, 250000);
    EXPECT_LT(block, 5000000);
    EXPECT_EQ(fallbackMove(rules, board), moveNumber(rules, 7, 7));

    // Without its own four the side to move blocks the five.
    rows[7] = "...XX..........";
    rows[12] = ".X.............";
    board = boardOf(rows);
    ASSERT_EQ(colourToMove(board), 1);
    EXPECT_EQ(fallbackMove(rules, board), moveNumber(rules, 10, 2));
}

TEST_F(Fallback, RenjuDoubleThreeScoresNegative) {
    // (7, 7) makes two open threes for +1, on row 7 and column 7.
    std::vector<std::string> rows(15, std::string(15, '.'));
    rows[7] = ".....XX........";
    rows[5] = ".......X.......";
    rows[6] = ".......X.......";
    rows[0] = "O.............O";
    rows[14] = "O.............O";
    Board board = boardOf(rows);
    ASSERT_EQ(colourToMove(board), 1);
    const int freestyle = cellScore(rules, board, 7, 7, 1);
    EXPECT_GT(freestyle, 0);
    rules.renjuRule = true;
    EXPECT_LT(cellScore(rules, board, 7, 7, 1), 0);
    EXPECT_NE(fallbackMove(rules, board), moveNumber(rules, 7, 7));
    // The second player is never bound: the same shape scores as in freestyle.
    Board swapped = board;
    for (int32_t& v : swapped.cells) v = -v;
    ++swapped.count;
    ASSERT_EQ(colourToMove(swapped), -1);
    EXPECT_EQ(cellScore(rules, swapped, 7, 7, -1), freestyle);
}

TEST_F(Fallback, AllCellsForbiddenStillGivesALegalMove) {
    // Side 6, two empty cells (5, 0) and (0, 5); +1 to move. Each makes six
    // in a row for +1 (row 0, column 0) and no five, so both are forbidden.
    const std::vector<std::string> rows = {
        "XXXXX.", "XOOOXO", "XOOXOX", "XOOOOO", "XXOOOX", ".OXOXO",
    };
    Board board = boardOf(rows);
    ASSERT_EQ(board.count, 34);
    rules.renjuRule = true;
    const int a = cellScore(rules, board, 5, 0, 1), b = cellScore(rules, board, 0, 5, 1);
    EXPECT_LT(a, 0);
    EXPECT_LT(b, 0);
    for (uint32_t seed = 0; seed < 20; ++seed) {
        setFixedSeed(seed);
        const int m = fallbackMove(rules, board);
        ASSERT_TRUE(m == moveNumber(rules, 5, 0) || m == moveNumber(rules, 0, 5)) << m;
        EXPECT_EQ(cellScore(rules, board, m % 6, m / 6, 1), std::max(a, b));
    }
    // Under freestyle the six wins.
    rules.renjuRule = false;
    EXPECT_GE(cellScore(rules, board, 5, 0, 1), 5000000);
}

TEST_F(Fallback, FullWindowGivesAMoveInsideTheWindow) {
    std::vector<std::string> rows(5, "XOXOX");
    rows[1] = rows[3] = "OXOXO";
    Board board = boardOf(rows);
    const Board before = board;
    const int m = fallbackMove(rules, board);
    EXPECT_GE(m, 0);
    EXPECT_LT(m, 25);
    EXPECT_EQ(std::memcmp(&board, &before, sizeof board), 0);
}

TEST_F(Fallback, PicksAmongTiedBestCellsBySeed) {
    // One stone at the centre: the second player has many equally good cells.
    std::vector<std::string> rows(15, std::string(15, '.'));
    rows[7][7] = 'X';
    Board board = boardOf(rows);
    std::vector<int> best;
    int bestScore = 0;
    for (int m = 0; m < 225; ++m) {
        if (board.cells[moveToBoardIndex(rules, m)] != 0) continue;
        const int s = cellScore(rules, board, m % 15, m / 15, -1);
        if (s > bestScore) best.clear(), bestScore = s;
        if (s == bestScore) best.push_back(m);
    }
    ASSERT_GT(best.size(), 1u);

    std::set<int> returned;
    for (uint32_t seed = 0; seed < 400; ++seed) {
        setFixedSeed(seed);
        const int m = fallbackMove(rules, board);
        EXPECT_EQ(fallbackMove(rules, board), m) << "same seed, same board, same cell";
        seedRandom(seed);
        EXPECT_EQ(m, best[drawRandom() % best.size()]);
        returned.insert(m);
    }
    EXPECT_EQ(returned, std::set<int>(best.begin(), best.end()));
}
