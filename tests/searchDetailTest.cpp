/*
 * Checks how a search reports its progress: the principal variation read back from the
 * transposition table, the change from window moves to board cells, and the lines and iteration
 * reports the hooks send to a listener. Chains of best moves are stored in the global table from
 * ROOT_KEY on, each key made from the one before by the moved stone's Zobrist key, and the reader
 * has to follow the same keys. The hook tests call the hooks in the order of a root loop and
 * compare what the recorder kept.
 */
#include "AI/searchDetail.h"

#include "AI/alphaBeta.h"
#include "AI/random.h"
#include "AI/searchControl.h"
#include "tests/searchRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int SIDE = 15;
// Not computed from a board: a chain is found again because storing and reading both start from
// this value.
constexpr uint64_t ROOT_KEY = 0x0123456789abcdefull;
constexpr SearchWindow WHOLE_BOARD{0, 0, SIDE};

// Row by row, so move(8, 8) is 8 * 15 + 8 = 128.
int move(int i, int j) {
    return j * SIDE + i;
}

// The cells must be distinct and empty, as the count is the sum of both lists. Its parity picks
// the Zobrist row in storeChain, so a lone black stone makes the next move use row 1.
Board boardWith(const std::vector<std::pair<int, int>>& black,
                const std::vector<std::pair<int, int>>& white) {
    Board board{};
    for (auto [i, j] : black) board.cells[boardIndex(i, j)] = 1;
    for (auto [i, j] : white) board.cells[boardIndex(i, j)] = -1;
    board.count = static_cast<int32_t>(black.size() + white.size());
    return board;
}

class SearchDetailTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setFixedSeed(3);
        newSearchTables();
    }
    void TearDown() override {
        newSearchTables();
        clearFixedSeed();
    }

    // From the root on, one entry per move naming it as the position's best;
    // the chain stops after a move that cannot be played.
    static void storeChain(Board board, const std::vector<int>& moves) {
        uint64_t key = ROOT_KEY;
        for (int m : moves) {
            // Stored before the move is checked, so an unplayable move does get into the table and
            // it is the reader that has to refuse it.
            storeEntry(key, 1, 0, EXACT, static_cast<int16_t>(m));
            if (m < 0 || m >= SIDE * SIDE) return;
            const int bi = boardIndex(m % SIDE, m / SIDE);
            if (board.cells[bi] != 0) return;
            // Key and colour both belong to the position before the move, so they are taken before
            // the count goes up.
            key ^= ZobristKeys[board.count & 1][m];
            board.cells[bi] = colourToMove(board);
            ++board.count;
        }
    }

    // The keys are a parameter so that a test can have the reader follow other keys than those the
    // chain was stored under.
    static std::vector<int> read(const Board& root, const uint64_t (&keys)[2][400]) {
        const PrincipalVariation pv =
            readPrincipalVariation(root, ROOT_KEY, TranspositionTable, keys, SIDE);
        return std::vector<int>(pv.moves, pv.moves + pv.length);
    }
};

TEST_F(SearchDetailTest, VariationFollowsTheTableUntilAMoveCannotBePlayed) {
    const Board root = boardWith({{7, 7}}, {});
    const int a = move(8, 8), b = move(6, 6), c = move(9, 5);
    std::vector<int> grid; // 25 cells three apart: never five in a row
    // Coordinates are 0, 3, 6, 9 and 12, so k = 7 gives (6, 3). None meets the root's stone at (7,
    // 7), and 25 moves are more than the variation can hold.
    for (int k = 0; k < 25; ++k) grid.push_back(move(k % 5 * 3, k / 5 * 3));
    struct Case {
        const char* what;
        std::vector<int> chain, expected;
    };
    // SIDE * SIDE is 225, one past the last move of the window, 224.
    const Case cases[] = {
        {"no entry at the root", {}, {}},
        {"a missing entry", {a, b, c}, {a, b, c}},
        {"no best move", {a, -1}, {a}},
        {"outside the window", {a, SIDE * SIDE}, {a}},
        {"on a stone of the position", {a, move(7, 7)}, {a}},
        {"on a cell of the variation", {a, b, a}, {a, b}},
        {"at most 20 cells", grid, std::vector<int>(grid.begin(), grid.begin() + PV_CAPACITY)},
    };
    for (const Case& t : cases) {
        newSearchTables();
        storeChain(root, t.chain);
        EXPECT_EQ(read(root, ZobristKeys), t.expected) << t.what;
    }
}

TEST_F(SearchDetailTest, VariationStopsAtAnotherPositionsEntryAFiveAndARepetition) {
    const Board root = boardWith({{7, 7}}, {});
    const int a = move(8, 8), b = move(6, 6);

    // The root's slot holds a position whose high key word differs.
    storeChain(root, {a, b});
    {
        // Changes one bit of the key in place and keeps the best move playable, so only the key
        // comparison can make the variation empty.
        TTSlot& slot = currentSlot(ROOT_KEY);
        TTEntry e = loadSlot(slot);
        e.keyHi ^= 1;
        writeSlot(slot, e);
    }
    EXPECT_TRUE(read(root, ZobristKeys).empty());

    // Black to move completes five: the game ends there.
    newSearchTables();
    // Four stones each, so black is to move. The chain goes on after the five with two playable
    // moves, which a reader that missed the end of the game would return.
    const Board four =
        boardWith({{3, 3}, {4, 3}, {5, 3}, {6, 3}}, {{3, 9}, {5, 9}, {7, 9}, {9, 9}});
    storeChain(four, {move(7, 3), b, a});
    EXPECT_EQ(read(four, ZobristKeys), (std::vector<int>{move(7, 3)}));

    // A stone key of 0 gives the position after b the key of the one before.
    newSearchTables();
    storeChain(root, {a, b, move(9, 9)});
    uint64_t keys[2][400];
    std::copy(&ZobristKeys[0][0], &ZobristKeys[0][0] + 800, &keys[0][0]);
    // After a, two stones are down and b uses row 0. With a key of 0 the position after b has the
    // key whose entry names b. Without the repetition check b would be kept and the reading would
    // stop only on its occupied cell, giving {a, b}.
    keys[0][b] = 0;
    EXPECT_EQ(read(root, keys), (std::vector<int>{a}));
}

TEST(SearchDetailCells, WindowMovesBecomeBoardCells) {
    const SearchWindow window{3, 1, 12};
    // 40 is 3 * 12 + 4; adding the window's corner (3, 1) gives (7, 4).
    const BoardCell c = boardCellOf(window, 40); // window (4, 3)
    EXPECT_EQ(c.x, 7);
    EXPECT_EQ(c.y, 4);
    const BoardCell corner = boardCellOf(SearchWindow{0, 0, 20}, 399);
    EXPECT_EQ(corner.x, 19);
    EXPECT_EQ(corner.y, 19);
}

// The hooks' calls of the listener, as a recorder keeps them.
class SearchDetailHooks : public SearchDetailTest {
  protected:
    SearchRecorder recorder;

    // What the hooks told since the last call.
    std::vector<std::string> written() {
        std::vector<std::string> lines = recorder.lines;
        recorder.lines.clear();
        return lines;
    }
};

TEST_F(SearchDetailHooks, RealtimeLinesFollowTheRootLoop) {
    const Board root = boardWith({{7, 7}}, {});
    SearchDetail detail = startSearchDetail(recorder, SHOW_REALTIME, WHOLE_BOARD, tickMs());
    detailIterationBegins(detail);
    // Early in an iteration: no POS, so no DONE; a new best is shown once.
    detailRootMoveBegins(detail, move(1, 2));
    detailRootMoveEnds(detail, move(1, 2), 10, false, true);
    detailRootMoveBegins(detail, move(1, 2));
    // A better value for the same move is no new best to show, so the two calls give one line.
    detailRootMoveEnds(detail, move(1, 2), 12, false, true);
    EXPECT_EQ(written(), (std::vector<std::string>{"best 1,2"}));

    // Moves the start back by the full delay, so the next root moves count as late without any
    // waiting.
    detail.iterationStart = tickMs() - REALTIME_DELAY_MS;
    detailRootMoveBegins(detail, move(3, 4));
    // Exactly -WIN_VALUE already counts as a proven loss; one more, as in the next move, does not.
    detailRootMoveEnds(detail, move(3, 4), -WIN_VALUE, false, false);
    detailRootMoveBegins(detail, move(5, 6));
    detailRootMoveEnds(detail, move(5, 6), -WIN_VALUE + 1, false, false); // not a proven loss
    detailRootMoveBegins(detail, move(7, 8));
    detailRootMoveEnds(detail, move(7, 8), -MATE_SCORE, true, true); // cut short: says nothing
    EXPECT_EQ(written(),
              (std::vector<std::string>{"searching 3,4", "done 3,4", "lost 3,4", "searching 5,6",
                                        "done 5,6", "searching 7,8", "done 7,8"}));

    // After the refresh the best move is told again although it was shown before, but just once
    // over this call and the next.
    detailIterationDone(detail, root, ROOT_KEY, TranspositionTable, ZobristKeys, 3, 5, 7, 100,
                        move(1, 2));
    detailBest(detail, move(1, 2));
    EXPECT_EQ(written(), (std::vector<std::string>{"refresh", "best 1,2"}));
    detailBest(detail, move(0, 0)); // the answer always is the last Best
    EXPECT_EQ(written(), (std::vector<std::string>{"best 0,0"}));
    EXPECT_TRUE(recorder.iterations.empty());
}

TEST_F(SearchDetailHooks, IterationAloneOrNothing) {
    const Board root = boardWith({{7, 7}}, {});
    storeChain(root, {move(8, 8), move(6, 6)});
    for (int flags : {0, SHOW_ITERATIONS}) {
        recorder = SearchRecorder{};
        SearchDetail detail = startSearchDetail(recorder, flags, WHOLE_BOARD, tickMs());
        detailIterationBegins(detail);
        // With the delay over, a lost value and a new best, every realtime line would be due; only
        // the flags keep them back.
        detail.iterationStart -= REALTIME_DELAY_MS;
        detailRootMoveBegins(detail, move(8, 8));
        detailRootMoveEnds(detail, move(8, 8), -WIN_VALUE, false, true);
        detailIterationDone(detail, root, ROOT_KEY, TranspositionTable, ZobristKeys, 5, 9, -20, 0,
                            move(8, 8));
        detailBest(detail, move(8, 8));
        const std::vector<std::string> lines = written();
        if (flags == 0) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        EXPECT_EQ(lines, (std::vector<std::string>{"iteration"}));
        ASSERT_EQ(recorder.iterations.size(), 1u);
        const IterationReport& it = recorder.iterations[0];
        EXPECT_EQ(it.depthFrom, 5);
        EXPECT_EQ(it.depthTo, 9);
        EXPECT_EQ(it.evaluation, -20);
        EXPECT_EQ(it.nodes, 0);
        EXPECT_GE(it.elapsedMs, 0);
        EXPECT_EQ(it.best.x, 8);
        EXPECT_EQ(it.best.y, 8);
        // The chain holds two moves and no entry for the position after them, so the variation
        // ends there. ASSERT stops the test before cells beyond the length are read.
        ASSERT_EQ(it.pvLength, 2);
        EXPECT_EQ(it.pv[0].x, 8);
        EXPECT_EQ(it.pv[0].y, 8);
        EXPECT_EQ(it.pv[1].x, 6);
        EXPECT_EQ(it.pv[1].y, 6);
    }
}

} // namespace
