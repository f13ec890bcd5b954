/*
 * Checks what a search tells about its progress: the variation read back from the transposition
 * table, the exact text of the lines, and which hook call prints which line. The variation tests
 * plant entries with storeChain and read them back from the same root key, while the hook tests
 * point replyStream at a temporary file and compare what arrived there. The table, the fixed seed
 * and replyStream are global, so the fixtures set them up before each test and undo that
 * afterwards. The hooks are called in the order of a search: start, iteration, root moves,
 * iteration done, final best.
 */
#include "AI/searchDetail.h"

#include "AI/alphaBeta.h"
#include "AI/random.h"
#include "protocol/reply.h"
#include "protocol/watchdog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int SIDE = 15;
// An arbitrary value, not computed from the stones: planting and reading only have to start from
// the same key.
constexpr uint64_t ROOT_KEY = 0x0123456789abcdefull;
constexpr SearchWindow WHOLE_BOARD{0, 0, SIDE};

// Cells are numbered row by row, so move(7, 8) is 8 * 15 + 7 = 127.
int move(int i, int j) {
    return j * SIDE + i;
}

Board boardWith(const std::vector<std::pair<int, int>>& black,
                const std::vector<std::pair<int, int>>& white) {
    Board board{};
    for (auto [i, j] : black) board.cells[boardIndex(i, j)] = 1;
    for (auto [i, j] : white) board.cells[boardIndex(i, j)] = -1;
    // The count must match the stones placed, because its parity selects the key row of the next
    // stone in storeChain.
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
            // The entry is stored before the move is checked, so an unplayable move does reach the
            // table and the reader has to reject it. With {a, -1} the root names a and the
            // position after a names -1.
            storeEntry(key, 1, 0, EXACT, static_cast<int16_t>(m));
            if (m < 0 || m >= SIDE * SIDE) return;
            const int bi = boardIndex(m % SIDE, m / SIDE);
            if (board.cells[bi] != 0) return;
            // Key and colour are both taken before the count goes up. A root with one stone uses
            // key row 1 for the first move and row 0 for the second.
            key ^= ZobristKeys[board.count & 1][m];
            board.cells[bi] = colourToMove(board);
            ++board.count;
        }
    }

    // The keys are a parameter so that a test can read with an altered copy of ZobristKeys.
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
    // Columns and rows are multiples of 3, so no grid cell meets the root's stone at (7, 7); k = 6
    // gives (3, 3).
    for (int k = 0; k < 25; ++k) grid.push_back(move(k % 5 * 3, k / 5 * 3));
    struct Case {
        const char* what;
        std::vector<int> chain, expected;
    };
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
        // Without fresh tables, entries planted by an earlier case could lengthen this one's
        // variation.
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
        // The slot is still the one the root's key selects, so only the comparison of the key word
        // can reject the entry; otherwise the read would give a, b.
        TTSlot& slot = currentSlot(ROOT_KEY);
        TTEntry e = loadSlot(slot);
        e.keyHi ^= 1;
        writeSlot(slot, e);
    }
    EXPECT_TRUE(read(root, ZobristKeys).empty());

    // Black to move completes five: the game ends there.
    newSearchTables();
    const Board four =
        boardWith({{3, 3}, {4, 3}, {5, 3}, {6, 3}}, {{3, 9}, {5, 9}, {7, 9}, {9, 9}});
    // Eight stones are down, so black moves, and (7, 3) fills columns 3 to 7 of row 3. The entries
    // for b and a lie behind that five and must not be followed.
    storeChain(four, {move(7, 3), b, a});
    EXPECT_EQ(read(four, ZobristKeys), (std::vector<int>{move(7, 3)}));

    // A stone key of 0 gives the position after b the key of the one before.
    newSearchTables();
    storeChain(root, {a, b, move(9, 9)});
    uint64_t keys[2][400];
    std::copy(&ZobristKeys[0][0], &ZobristKeys[0][0] + 800, &keys[0][0]);
    // After a there are two stones, so b takes its key from row 0. Only a repetition check gives
    // {a}: without it b would be added, and its own entry, met again, would stop the walk at an
    // occupied cell with a, b.
    keys[0][b] = 0;
    EXPECT_EQ(read(root, keys), (std::vector<int>{a}));
}

TEST(SearchDetailFormat, LinesUseBoardCoordinates) {
    char line[DETAIL_LINE_CAPACITY];
    const SearchWindow window{3, 1, 12};
    // In a window of side 12, move 40 is column 40 % 12 = 4 and row 40 / 12 = 3; adding the origin
    // (3, 1) gives 7,4.
    formatRealtimeLine(line, sizeof line, "POS", window, 40); // window (4, 3)
    EXPECT_STREQ(line, "MESSAGE REALTIME POS 7,4");

    PrincipalVariation pv{};
    struct Case {
        int from, to, evaluation, nodes;
        int64_t elapsed;
        SearchWindow window;
        int best;
        std::vector<int> moves;
        const char* expected;
    };
    std::vector<int> corner(PV_CAPACITY, 19 * 20 + 19);
    // Speed is nodes * 1000 / ms rounded down: 123456000 / 210 gives 587885, and a time of 0 gives
    // 0. The last case needs 64 bits for it and fills the variation with three-character cells.
    // Best counts from 0 but PV rows count from 1, so the same move (7, 8) appears as 7,8 and as
    // h9.
    const Case cases[] = {
        {9,
         14,
         35,
         123456,
         210,
         WHOLE_BOARD,
         move(7, 8),
         {move(7, 8), move(8, 9), move(9, 10)},
         "MESSAGE Depth=9-14, Evaluation=35, Nodes=123456, Time=210ms, Speed=587885, Best=7,8, "
         "PV=h9 i10 j11"},
        {1,
         0,
         -100000000,
         0,
         0,
         window,
         40,
         {},
         "MESSAGE Depth=1-0, Evaluation=-100000000, Nodes=0, Time=0ms, Speed=0, Best=7,4, PV="},
        {15, 40, 999990, 2000000000, 1, SearchWindow{0, 0, 20}, 19 * 20 + 19, corner,
         "MESSAGE Depth=15-40, Evaluation=999990, Nodes=2000000000, Time=1ms, "
         "Speed=2000000000000, Best=19,19, PV=t20 t20 t20 t20 t20 t20 t20 t20 t20 t20 t20 t20 "
         "t20 t20 t20 t20 t20 t20 t20 t20"},
    };
    for (const Case& c : cases) {
        // The same pv serves every case, so moves of the first remain in the array during the
        // second; the empty PV there shows that length alone decides what is printed.
        pv.length = static_cast<int>(c.moves.size());
        for (int k = 0; k < pv.length; ++k) pv.moves[k] = c.moves[k];
        formatIterationLine(line, sizeof line, c.from, c.to, c.evaluation, c.nodes, c.elapsed,
                            c.best, pv, c.window);
        EXPECT_STREQ(line, c.expected);
    }
}

// The hooks' lines, written to a temporary file in place of standard output.
class SearchDetailHooks : public SearchDetailTest {
  protected:
    void SetUp() override {
        SearchDetailTest::SetUp();
        out_ = std::tmpfile();
        ASSERT_NE(out_, nullptr);
        saved_ = replyStream;
        replyStream = out_;
    }
    void TearDown() override {
        // The stream is put back before the file is closed, so replyStream does not name a closed
        // file.
        replyStream = saved_;
        std::fclose(out_);
        SearchDetailTest::TearDown();
    }
    // Returns the complete lines sent since the previous call and starts an empty file, so each
    // expectation covers only the hooks called in between.
    std::vector<std::string> written() {
        std::vector<std::string> lines;
        // A stream that was just written to must be repositioned before it can be read; rewinding
        // also flushes the pending output.
        std::rewind(out_);
        std::string line;
        for (int c; (c = std::fgetc(out_)) != EOF;) {
            if (c != '\n') {
                line.push_back(static_cast<char>(c));
                continue;
            }
            lines.push_back(line);
            line.clear();
        }
        std::fclose(out_);
        out_ = std::tmpfile();
        replyStream = out_;
        return lines;
    }

  private:
    std::FILE* out_ = nullptr;
    std::FILE* saved_ = nullptr;
};

TEST_F(SearchDetailHooks, RealtimeLinesFollowTheRootLoop) {
    const Board root = boardWith({{7, 7}}, {});
    SearchDetail detail = startSearchDetail(SHOW_REALTIME, WHOLE_BOARD, tickMs());
    detailIterationBegins(detail);
    // Early in an iteration: no POS, so no DONE; a new best is shown once.
    detailRootMoveBegins(detail, move(1, 2));
    detailRootMoveEnds(detail, move(1, 2), 10, false, true);
    detailRootMoveBegins(detail, move(1, 2));
    // The value rises from 10 to 12 but the move is the same, so no second BEST is expected.
    detailRootMoveEnds(detail, move(1, 2), 12, false, true);
    EXPECT_EQ(written(), (std::vector<std::string>{"MESSAGE REALTIME BEST 1,2"}));

    // Moving the start back by the whole delay makes the iteration count as old enough for POS
    // lines without any waiting.
    detail.iterationStart = tickMs() - REALTIME_DELAY_MS;
    detailRootMoveBegins(detail, move(3, 4));
    detailRootMoveEnds(detail, move(3, 4), -WIN_VALUE, false, false);
    detailRootMoveBegins(detail, move(5, 6));
    detailRootMoveEnds(detail, move(5, 6), -WIN_VALUE + 1, false, false); // not a proven loss
    detailRootMoveBegins(detail, move(7, 8));
    // The move still gets its POS and DONE, but the cut-short flag suppresses both the LOST its
    // value would earn and the BEST its new-best flag would earn.
    detailRootMoveEnds(detail, move(7, 8), -MATE_SCORE, true, true); // cut short: says nothing
    EXPECT_EQ(written(),
              (std::vector<std::string>{"MESSAGE REALTIME POS 3,4", "MESSAGE REALTIME DONE 3,4",
                                        "MESSAGE REALTIME LOST 3,4", "MESSAGE REALTIME POS 5,6",
                                        "MESSAGE REALTIME DONE 5,6", "MESSAGE REALTIME POS 7,8",
                                        "MESSAGE REALTIME DONE 7,8"}));

    detailIterationDone(detail, root, ROOT_KEY, TranspositionTable, ZobristKeys, 3, 5, 7, 100,
                        move(1, 2));
    // BEST 1,2 is expected again after the REFRESH although it was shown earlier, and just once
    // for these two calls together.
    detailBest(detail, move(1, 2));
    EXPECT_EQ(written(),
              (std::vector<std::string>{"MESSAGE REALTIME REFRESH", "MESSAGE REALTIME BEST 1,2"}));
    detailBest(detail, move(0, 0)); // the answer always is the last BEST
    EXPECT_EQ(written(), (std::vector<std::string>{"MESSAGE REALTIME BEST 0,0"}));
}

TEST_F(SearchDetailHooks, IterationLineAloneOrNothing) {
    const Board root = boardWith({{7, 7}}, {});
    storeChain(root, {move(8, 8), move(6, 6)});
    for (int flags : {0, SHOW_ITERATIONS}) {
        SearchDetail detail = startSearchDetail(flags, WHOLE_BOARD, tickMs());
        detailIterationBegins(detail);
        detail.iterationStart -= REALTIME_DELAY_MS;
        detailRootMoveBegins(detail, move(8, 8));
        // With realtime lines on, this old iteration and losing value would print POS, DONE and
        // LOST; neither flag setting here may let them through.
        detailRootMoveEnds(detail, move(8, 8), -WIN_VALUE, false, true);
        detailIterationDone(detail, root, ROOT_KEY, TranspositionTable, ZobristKeys, 5, 9, -20, 0,
                            move(8, 8));
        detailBest(detail, move(8, 8));
        const std::vector<std::string> lines = written();
        if (flags == 0) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        // Time and speed depend on the clock, so the line is compared only up to "Time=" and then
        // from ", Best=" on. The planted chain (8, 8), (6, 6) must appear there as i9 g7.
        EXPECT_EQ(lines[0].rfind("MESSAGE Depth=5-9, Evaluation=-20, Nodes=0, Time=", 0), 0u)
            << lines[0];
        EXPECT_NE(lines[0].find(", Best=8,8, PV=i9 g7"), std::string::npos) << lines[0];
    }
}

} // namespace
