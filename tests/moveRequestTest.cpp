/*
 * Checks how a move request is built from the global settings and the game record, and then the
 * move that comes back. The tests write globals such as boardSize, staticWindow and gameRecord,
 * then call one step alone (time budget, search window, board, mapping a move back) or the whole
 * of requestMove(). Because that state is shared, the fixture resets it before and after each
 * test.
 */
#include "protocol/moveRequest.h"

#include "AI/searchControl.h"
#include "AI/searchRequest.h"
#include "protocol/reply.h"
#include "protocol/settings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <vector>

namespace {

struct Stone {
    int x, y;
};

class MoveRequest : public ::testing::Test {
  protected:
    void SetUp() override { resetSettings(); }
    void TearDown() override {
        resetSettings();
        // Restored separately from resetSettings(), since one test sets it to 3.
        searchThreads = INITIAL_SEARCH_THREADS;
    }

    // Replaces the whole record. The order of the stones matters, because colours alternate along
    // the record.
    void setRecord(const std::vector<Stone>& stones) {
        gameRecord.count = 0;
        for (const Stone& s : stones) gameRecord.moves[gameRecord.count++] = packCell(s.x, s.y);
    }
};

// The budget is min(turn, match / 15) - 100. With turn 30000000 and match 45000 that is
// min(30000000, 3000) - 100 = 2900. A negative result is kept, not raised to zero.
TEST_F(MoveRequest, TimeBudgetIsTheSmallerLimitLessTheReserve) {
    struct Case {
        int turn, match, budget;
    };
    const Case cases[] = {
        {5000, 30000000, 4900},
        {30000000, 45000, 2900},
        {200, 30000000, 100},
        {30000000, 0, -100},
        {30000000, 30000000, 1999900},
        {30000000, -14, -100}, // -14 / 15 truncates to 0
        {30000000, -150, -110},
        {-7, 30000000, -107},
        {INT_MAX, INT_MAX, INT_MAX / 15 - 100},
        {INT_MIN, 0, INT_MIN}, // saturates instead of overflowing
        {INT_MIN + 50, 0, INT_MIN},
        {30000000, INT_MIN, INT_MIN / 15 - 100},
    };
    for (const Case& c : cases) {
        timeoutTurn = c.turn;
        matchTimeLeft = c.match;
        EXPECT_EQ(computeTimeBudget(), c.budget) << c.turn << " " << c.match;
    }
}

// A nonzero staticWindow gives the whole board. With 0, the stones' bounding box is widened by 4
// cells on each side, clipped to the board, and its shorter direction is then grown until the
// window is square. For (7,7) and (10,7), x spans 3..14, 12 cells, and y spans 3..11, 9 cells;
// three steps take y to 2..11, 2..12 and 1..12.
TEST_F(MoveRequest, SearchWindowCases) {
    struct Case {
        int staticValue, size;
        std::vector<Stone> stones;
        int originX, originY, side;
    };
    const Case cases[] = {
        {1, 15, {{7, 7}}, 0, 0, 15},
        {-1, 20, {{0, 0}}, 0, 0, 20},
        {0, 15, {{7, 7}}, 3, 3, 9},
        // Odd step at the low edge grows the high end instead.
        {0, 15, {{0, 0}, {1, 0}}, 0, 0, 6},
        // Steps alternate low, high, low.
        {0, 15, {{7, 7}, {10, 7}}, 3, 1, 12},
        // Even steps at the high edge grow the low end instead.
        {0, 15, {{0, 14}, {10, 14}}, 0, 0, 15},
        {0, 15, {{14, 14}}, 10, 10, 5},
        {0, 5, {{0, 0}, {4, 4}}, 0, 0, 5},
        {0, 20, {{0, 10}, {19, 10}}, 0, 0, 20},
        // Growing x: the y extent is the larger one.
        {0, 15, {{7, 5}, {7, 9}}, 1, 1, 13},
    };
    for (const Case& c : cases) {
        staticWindow = c.staticValue;
        boardSize = c.size;
        setRecord(c.stones);
        const SearchWindow w = computeSearchWindow();
        EXPECT_EQ(w.originX, c.originX) << c.stones.size() << " stones, size " << c.size;
        EXPECT_EQ(w.originY, c.originY) << c.stones.size() << " stones, size " << c.size;
        EXPECT_EQ(w.side, c.side) << c.stones.size() << " stones, size " << c.size;
    }
}

TEST_F(MoveRequest, WindowMoveMapsBackToTheBoard) {
    // Window moves are numbered row by row with the window's side as the row length: 40 = 3 * 12 +
    // 4 is column 4, row 3, and adding the origin (3,1) gives (7,4).
    EXPECT_EQ(windowMoveToCell(SearchWindow{3, 1, 12}, 40), packCell(7, 4));
    EXPECT_EQ(windowMoveToCell(SearchWindow{0, 0, 15}, 0), packCell(0, 0));
    EXPECT_EQ(windowMoveToCell(SearchWindow{0, 0, 15}, 224), packCell(14, 14));
}

TEST_F(MoveRequest, BoardHoldsTheWindowsStonesByColour) {
    boardSize = 15;
    setRecord({{7, 7}, {8, 7}, {3, 3}});
    Board board;
    for (int32_t& cell : board.cells) cell = 5; // stale contents must go
    // Cells are relative to the window's origin, so (7,7) lands on (4,4). The sign follows the
    // place in the record, not the side to move: the first and third stones are 1, the second is
    // -1.
    buildBoard(board, SearchWindow{3, 3, 9});
    for (int k = 0; k < BOARD_CELLS; ++k) {
        int expected = 0;
        if (k == boardIndex(4, 4)) expected = 1;
        if (k == boardIndex(5, 4)) expected = -1;
        if (k == boardIndex(0, 0)) expected = 1;
        ASSERT_EQ(board.cells[k], expected) << k;
    }
    EXPECT_EQ(board.count, 3);
}

// The request carries everything the search reads of the settings.
TEST_F(MoveRequest, RequestHoldsTheRecordAndTheSettings) {
    boardSize = 15;
    staticWindow = 0;
    renjuRule = true;
    timeoutTurn = 5000;
    showDetail = SHOW_ITERATIONS;
    searchThreads = 3;
    setRecord({{7, 7}, {8, 7}});
    // Static storage keeps the request off the stack.
    static SearchRequest request;
    fillSearchRequest(request);
    EXPECT_EQ(request.rules.searchWindow.originX, 3);
    // x spans 3..12, 10 cells, but y only 3..11, so one step at the low end moves originY from 3
    // to 2. The first stone's row in the window is therefore 7 - 2 = 5.
    EXPECT_EQ(request.rules.searchWindow.originY, 2);
    EXPECT_EQ(request.rules.searchWindow.side, 10);
    EXPECT_TRUE(request.rules.renjuRule);
    EXPECT_FALSE(request.rules.exactFive);
    EXPECT_EQ(request.board.count, 2);
    EXPECT_EQ(request.board.cells[boardIndex(4, 5)], 1);
    EXPECT_EQ(request.board.cells[boardIndex(5, 5)], -1);
    EXPECT_EQ(request.timeBudget, 4900);
    // A quarter of the time budget: 4900 / 4.
    EXPECT_EQ(request.softBudget, 1225);
    EXPECT_EQ(request.threads, 3);
    EXPECT_EQ(request.detail, SHOW_ITERATIONS);
    EXPECT_EQ(request.maxDepth, MAX_DEPTH);
}

TEST_F(MoveRequest, EmptyRecordGetsTheCentreWithoutOutput) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    std::FILE* saved = replyStream;
    replyStream = out;
    for (const auto& [size, x] : {std::pair{5, 2}, {15, 7}, {20, 10}, {6, 3}}) {
        boardSize = size;
        // The centre is size / 2 counted from 0, so an even size takes the higher of the two
        // middle cells: 6 gives 3.
        EXPECT_EQ(requestMove(), packCell(x, x)) << size;
    }
    replyStream = saved;
    // A position still at 0 shows that nothing was written to the reply stream.
    EXPECT_EQ(std::ftell(out), 0L);
    std::fclose(out);
}

TEST_F(MoveRequest, NoMoveWithoutABoardOrAnEmptyCell) {
    // No test code has set boardSize since the reset, so this is the case without a board.
    EXPECT_EQ(requestMove(), NO_CELL);
    boardSize = 5;
    std::vector<Stone> all;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) all.push_back({x, y});
    setRecord(all);
    // All 25 cells of the 5 by 5 board are taken.
    EXPECT_FALSE(canRequestMove());
    EXPECT_EQ(requestMove(), NO_CELL);
}

TEST_F(MoveRequest, SearchedMoveIsEmptyAndTheWatchdogHasFinished) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    std::FILE* saved = replyStream;
    replyStream = out;
    boardSize = 15;
    matchTimeLeft = 0; // stopped at once
    staticWindow = 0;
    setRecord({{0, 0}, {1, 1}, {2, 0}});
    // Repeated so that each search starts from the control state the last one left behind.
    for (int round = 0; round < 3; ++round) {
        const int cell = requestMove();
        EXPECT_EQ(engineControl.timeBudget, -100);
        // The watchdog must have ended by the time requestMove() returns, or a late one could act
        // on the next search.
        EXPECT_EQ(engineControl.state.load(), WATCHDOG_DONE);
        ASSERT_GE(cell, 0);
        EXPECT_LE(cellX(cell), 5); // inside the window 0..5
        EXPECT_LE(cellY(cell), 5);
        // Must come before the append below, after which the record would hold the cell in any
        // case.
        EXPECT_FALSE(recordHolds(cell));
        gameRecord.moves[gameRecord.count++] = cell;
    }
    replyStream = saved;
    std::fclose(out);
}

} // namespace
