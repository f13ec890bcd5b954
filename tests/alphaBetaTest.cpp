/*
 * Checks the node search and the helper that names the cells answering a three. The first tests
 * pin single rules on small hand-made boards: stopping, table use, leaves, forced replies,
 * ordering and cut-offs. A plain form of the search follows, and random positions must give the
 * same values, node counts and table entries in both. The last tests cover children put off for
 * other threads and searches stopped partway. All of them share one context, board and
 * transposition table, so each comparison loads the position again before its next run.
 */
#include "AI/alphaBeta.h"

#include "AI/busyPositions.h"
#include "searchFixture.h"
#include "tests/ruleSettings.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// A 15 x 15 board whose row y is rows[y] for the rows given, empty below.
std::vector<std::string> rows15(std::vector<std::string> rows) {
    rows.resize(15);
    return rows;
}

struct DefenceCase {
    // 0 sets neither flag, 1 sets exactFive and 2 sets renjuRule.
    int rule;
    const char* line; // from position 0, the rest of the 15-cell line empty
    // The position asked about; if it is empty, the answer is 0.
    int q;
    int expected;
};

// Everything starts as border and the 15 cells are then cleared, so positions just outside the
// line read as border. The text may hold at most 15 characters; those other than X and O are empty
// cells.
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
        // In "..XXX..X" the stone at 7 would turn a five through 5 and 6 into a six. With
        // exactFive the right side therefore drops out and the answer names 5, 0 and 1; without it
        // the X at 7 changes nothing, and 5 and 1 are enough.
        rules.exactFive = c.rule == 1;
        rules.renjuRule = c.rule == 2;
        EXPECT_EQ(threeDefenceCells(rules, makeLine(c.line), c.q), c.expected)
            << c.line << " rule " << c.rule << " q " << c.q;
    }
}

TEST_F(SearchFixture, StopAtEntryTouchesNothing) {
    load(rows15({"", "", "", "", "", "", "", ".......X......."}));
    const Board before = board;
    // The state is tested before the node is counted or its stone placed, so the board and the
    // count stay as they were.
    control.state.store(WATCHDOG_DONE);
    EXPECT_EQ(search(cell(8, 8), ROOT_WIDTH, 4, -SEARCH_INFINITY, SEARCH_INFINITY, 1, 100.0), 0);
    EXPECT_TRUE(ctx.search.searchStopped);
    EXPECT_EQ(ctx.search.nodeCount, 0);
    EXPECT_EQ(std::memcmp(&before, &board, sizeof board), 0);

    // Once stopped, a node returns at once even when the control runs again.
    control.state.store(SEARCH_RUNNING);
    EXPECT_EQ(search(cell(8, 8), ROOT_WIDTH, 4, -SEARCH_INFINITY, SEARCH_INFINITY, 1, 100.0), 0);
    EXPECT_EQ(ctx.search.nodeCount, 0);
}

TEST_F(SearchFixture, ExactTableEntryEndsTheNodeBeforeScoring) {
    load(rows15({"", "", "", "", "", "", "", ".......X......."}));
    const int m = cell(8, 8);
    const uint64_t key = stoneKey(board, m);
    // The entry belongs to the position after the move, so the key is switched for the store and
    // then switched back.
    ctx.positionKey ^= key;
    storeEntry(ctx.positionKey, 3, 1234, EXACT, -1);
    ctx.positionKey ^= key;
    // An entry of depth 3 is deep enough for a request of depth 2.
    EXPECT_EQ(search(m, ROOT_WIDTH, 2, -SEARCH_INFINITY, SEARCH_INFINITY, 1, 100.0), 1234);
    EXPECT_EQ(ctx.search.nodeCount, 1);
    EXPECT_EQ(board.cells[moveToBoardIndex(rules, m)], 0);
    // Scores still at zero show that the node ended before any candidate was scored.
    for (int k = 0; k < BOARD_CELLS; ++k) ASSERT_EQ(ctx.candidates.candidateScores[0][k], 0);
}

TEST_F(SearchFixture, QuietLeafReturnsTheNegatedEvaluationAndStoresIt) {
    load(rows15({"", "", "", "", "", "", "", ".......X.......", "........O......"}));
    const int m = cell(6, 7);
    // The move is played by hand to get the mover's evaluation; the search answers for the other
    // side, hence the minus sign.
    board.cells[moveToBoardIndex(rules, m)] = 1;
    ++board.count;
    const int mover = evaluate(ctx.evaluation, rules, board, 1, 0);
    board.cells[moveToBoardIndex(rules, m)] = 0;
    --board.count;
    // A value in the threat range would make the search extend the leaf instead of returning it.
    ASSERT_LT(std::abs(mover), THREAT_VALUE);
    EXPECT_EQ(search(m, ROOT_WIDTH, 0, -SEARCH_INFINITY, SEARCH_INFINITY, 1, 0.5), -mover);
    EXPECT_EQ(ctx.search.nodeCount, 1);
    EXPECT_EQ(probeAfter(m, 0, -SEARCH_INFINITY, SEARCH_INFINITY).value, -mover);
}

TEST_F(SearchFixture, LeafLostForTheMoverScoresAWinByPly) {
    // O has a four; X plays elsewhere: the side to move, O, has won.
    load(rows15({"", "X..............", "..........X....", "", "", "", "", "..XOOOO........", "",
                 "", "", "", "............X.."}));
    ASSERT_EQ(board.count % 2, 0);
    // The move is ply 1, so the win is worth MATE_SCORE - 1. The value is positive because it is
    // given for O, the side to move after it.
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
    // Set to 1 beforehand, so that a change made by the extension's deeper plies would show.
    ctx.search.selDepth = 1;
    // The four is ply 1, the block ply 2 and the open four ply 3. The value is O's, so it is a
    // loss.
    EXPECT_EQ(search(m, ROOT_WIDTH, 0, -SEARCH_INFINITY, SEARCH_INFINITY, 1, 0.5),
              -(MATE_SCORE - 3));
    // The node twice, the block, the open four.
    EXPECT_EQ(ctx.search.nodeCount, 4);
    EXPECT_EQ(ctx.search.selDepth, 1);
    // Asking for depth -100 would accept an entry of any depth searched here, so an empty answer
    // means that nothing was stored.
    const ProbeResult r = probeAfter(m, -100, -SEARCH_INFINITY, SEARCH_INFINITY);
    EXPECT_EQ(r.value, TT_NO_VALUE);
    EXPECT_EQ(r.hint, -1);
}

TEST_F(SearchFixture, BudgetOfOneExpandsADepthZeroNode) {
    load(rows15({"", "", "", "", "", "", "", ".......X.......", "........O......"}));
    const int m = cell(6, 6);
    // A budget of 1.0 is not below 1, so the node is expanded: itself and three children make four
    // nodes. Each child gets a third of the budget and is a leaf.
    search(m, 3, 0, -SEARCH_INFINITY, SEARCH_INFINITY, 1, 1.0);
    EXPECT_EQ(ctx.search.nodeCount, 4);
    // The node's entry names a best move; its children are leaves, stored at depth 0.
    const ProbeResult own = probeAfter(m, 1, -SEARCH_INFINITY, SEARCH_INFINITY);
    ASSERT_GE(own.hint, 0);
    // The move is played on the board and in the key, so that the next probes look one ply deeper,
    // at the child.
    board.cells[moveToBoardIndex(rules, m)] = 1;
    ++board.count;
    ctx.positionKey ^= ZobristKeys[0][m];
    EXPECT_NE(probeAfter(own.hint, 0, -SEARCH_INFINITY, SEARCH_INFINITY).value, TT_NO_VALUE);
    EXPECT_EQ(probeAfter(own.hint, 1, -SEARCH_INFINITY, SEARCH_INFINITY).value, TT_NO_VALUE);
}

TEST_F(SearchFixture, FiveForTheSideToMoveEndsTheNodeWithoutChildren) {
    load(rows15({"", "X..............", "..........X....", "", "", "", "", "..XOOOO........", "",
                 "", "", "", "............X.."}));
    const int m = cell(10, 10);
    // The five is met while the candidates are ranked, so the node returns before searching a
    // child.
    EXPECT_EQ(search(m, ROOT_WIDTH, 2, -SEARCH_INFINITY, SEARCH_INFINITY, 1, 100.0),
              MATE_SCORE - 1);
    EXPECT_EQ(ctx.search.nodeCount, 1);
    EXPECT_EQ(probeAfter(m, 2, -SEARCH_INFINITY, SEARCH_INFINITY).value, MATE_SCORE - 1);
}

TEST_F(SearchFixture, ForcedPositionSearchesOneChildWithTheWholeBudget) {
    // X's move (6, 7) makes a four: O must block, and only that is searched.
    const auto rows = rows15(
        {"", "", "", "", "", "", "", "..OXXX.........", "", "", "", "", "", "", "O............O."});
    load(rows);
    ASSERT_EQ(board.count % 2, 0);
    // The block is one child at depth 0 with the undivided 0.5, so it is a leaf and the total is
    // two nodes.
    search(cell(6, 7), ROOT_WIDTH, 1, -SEARCH_INFINITY, SEARCH_INFINITY, 1, 0.5);
    EXPECT_EQ(ctx.search.nodeCount, 2);
    // A budget of 1 passes whole to the one child, which is expanded too.
    load(rows);
    search(cell(6, 7), ROOT_WIDTH, 0, -SEARCH_INFINITY, SEARCH_INFINITY, 1, 1.0);
    EXPECT_GT(ctx.search.nodeCount, 2);
}

TEST_F(SearchFixture, OpenThreeIsAnsweredOnlyAtItsEnds) {
    // O's move (7, 7) makes the open three 5..7 on row 7; X has no four.
    load(rows15({"", ".X...........X.", "", "", "", "", "", ".....OO........", "", "", "", "", "",
                 ".X............."}));
    ASSERT_EQ(board.count % 2, 1);
    search(cell(7, 7), ROOT_WIDTH, 1, -SEARCH_INFINITY, SEARCH_INFINITY, 1, 0.5);
    // The node and its two children; the other cells are penalised out of the list.
    EXPECT_EQ(ctx.search.nodeCount, 3);
    const ProbeResult r = probeAfter(cell(7, 7), 2, -SEARCH_INFINITY, SEARCH_INFINITY);
    EXPECT_TRUE(r.hint == cell(4, 7) || r.hint == cell(8, 7)) << r.hint;
}

TEST_F(SearchFixture, NodeWithoutCandidatesIsValuedNoMove) {
    // The move fills the last cell; no line holds a five.
    load({"OXOOO", "XXOOX", "XO.XX", "XOXOO", "XOXOX"});
    ASSERT_EQ(board.count, 24);
    EXPECT_EQ(search(cell(2, 2), ROOT_WIDTH, 2, -SEARCH_INFINITY, SEARCH_INFINITY, 1, 10.0),
              NO_MOVE_VALUE);
    // No child raised alpha, so the entry is an upper bound. It can be used here because the
    // window's alpha is as high as the stored value.
    const ProbeResult r = probeAfter(cell(2, 2), 2, NO_MOVE_VALUE, SEARCH_INFINITY);
    EXPECT_EQ(r.value, NO_MOVE_VALUE);
}

TEST_F(SearchFixture, AmongEqualScoresTheLargerMoveNumberComesFirst) {
    load(rows15({"O", "", "", "", "", "", "", ".......X......."}));
    const int m = cell(14, 14);
    // With a width of 1 the one child kept is the first in the order, and the entry's hint names
    // it. A quiet leaf scores no candidates, so the tables stay at this node.
    search(m, 1, 1, -SEARCH_INFINITY, SEARCH_INFINITY, 1, 0.5);
    // The tables still describe the node's position: find the best score and
    // the last cell (in move number order) that has it.
    board.cells[moveToBoardIndex(rules, m)] = 1;
    const int n = rules.searchWindow.side;
    int best = 0, expected = -1, ties = 0;
    for (int k = 0; k < n * n; ++k) {
        if (board.cells[moveToBoardIndex(rules, k)] != 0) continue;
        const int s = ctx.candidates.candidateScores[1][moveToBoardIndex(rules, k)];
        if (s > best)
            best = s, expected = k, ties = 1;
        else if (s == best)
            expected = k, ++ties;
    }
    board.cells[moveToBoardIndex(rules, m)] = 0;
    // With a single best cell the tie rule would not be tested.
    ASSERT_GE(ties, 2);
    EXPECT_EQ(probeAfter(m, 2, -SEARCH_INFINITY, SEARCH_INFINITY).hint, expected);
}

TEST_F(SearchFixture, ChildValueEqualToBetaDoesNotCutOff) {
    const auto rows = rows15({"", "", "", "", "", "", "", ".......X......."});
    const int m = cell(8, 8);
    load(rows);
    // Gives the value of the first child alone, from which the two windows below are built.
    const int first = search(m, 1, 1, -SEARCH_INFINITY, SEARCH_INFINITY, 1, 0.5);

    load(rows);
    // The first child brings alpha up to beta but not above it, so the second is searched too:
    // three nodes.
    search(m, 2, 1, first - 10, first, 1, 0.5);
    EXPECT_EQ(ctx.search.nodeCount, 3);

    load(rows);
    // With beta one lower the first child passes it and ends the node. The value returned is the
    // child's own, not beta.
    EXPECT_EQ(search(m, 2, 1, first - 10, first - 1, 1, 0.5), first);
    EXPECT_EQ(ctx.search.nodeCount, 2);
    // Stored as a lower bound: usable against beta, not as an exact value.
    EXPECT_EQ(probeAfter(m, 1, first - 100, first).value, first);
    EXPECT_EQ(probeAfter(m, 1, first, first + 100).value, TT_NO_VALUE);
}

namespace {

// A plain form of the node search, written straight from its rules with no
// shortcut: every empty cell scanned, linear insertion, the lines built cell
// by cell. The engine's search must give the same values, node counts, table
// entries and depths.
namespace plain {

// threeDefence asks for positions from -3 to n + 1; those beyond two cells outside the line are
// answered as border without reading the array.
int lineCellValue(const BorderedLine& line, int x) {
    const int n = rules.searchWindow.side;
    return x < -2 || x > n + 1 ? LINE_BORDER : line[x + LINE_OFFSET];
}

// Slides a window of four over the stone at q, looking for three stones of its colour and one gap.
// The first window from the left that passes decides, and 0 means that there is no such three.
int threeDefence(const BorderedLine& line, int q) {
    const int n = rules.searchWindow.side;
    auto cell = [&](int x) { return lineCellValue(line, x); };
    const int v = cell(q);
    if (v == 0) return 0;
    const bool exact = rules.exactFive || (rules.renjuRule && v == 1);
    for (int s = std::max(q - 3, 0); s <= std::min(q, n - 4); ++s) {
        int stones = 0, empties = 0, g = -1;
        for (int x = s; x < s + 4; ++x) {
            if (cell(x) == v) ++stones;
            if (cell(x) == 0) ++empties, g = x;
        }
        // A gap at the left end is skipped: the same three is met again one step to the right,
        // with the gap at the other end, if that cell is empty.
        if (stones != 3 || empties != 1 || g == s) continue;
        const int two = 0x10000, three = 0x1000000;
        // A split three is answered in the gap or at either end. In ".X.XX." s is 1 and g is 2, so
        // the cells are 5, 0 and 2 and the result is 0x1020005. When only exactly five wins, an
        // own stone just past an end spoils it.
        if (g == s + 1 || g == s + 2) {
            if (cell(s - 1) == 0 && cell(s + 4) == 0 &&
                (!exact || (cell(s - 2) != v && cell(s + 5) != v)))
                return (s + 4) | (s - 1) << 8 | g << 16 | three;
            continue;
        }
        // The three fills s to s + 2. Its left neighbour must be free, and an own stone one cell
        // further on either side makes it another shape: "X.XXX.." gives 0.
        if (cell(s - 1) != 0 || cell(s - 2) == v || cell(s + 4) == v) continue;
        if (!exact) {
            // With room on both sides the two neighbours are enough. With room on one side the far
            // cell there counts as well: "O.XXX.." gives 6, 1 and 5, packed as 0x1050106.
            if (cell(s - 2) == 0 && cell(s + 4) == 0) return (s + 3) | (s - 1) << 8 | two;
            if (cell(s - 2) == 0) return (s + 3) | (s - 2) << 8 | (s - 1) << 16 | three;
            if (cell(s + 4) == 0) return (s + 4) | (s - 1) << 8 | (s + 3) << 16 | three;
            continue;
        }
        // The same three cases, but room on a side also requires that the next cell beyond it
        // holds no own stone, or the five would grow to a six.
        if (cell(s - 2) == 0 && cell(s - 3) != v && cell(s + 4) == 0 && cell(s + 5) != v)
            return (s + 3) | (s - 1) << 8 | two;
        if (cell(s - 2) == 0 && cell(s - 3) != v)
            return (s + 3) | (s - 2) << 8 | (s - 1) << 16 | three;
        if (cell(s + 4) == 0 && cell(s + 5) != v)
            return (s + 4) | (s - 1) << 8 | (s + 3) << 16 | three;
    }
    return 0;
}

// Cell (i, j) of line position x in family d through (iT, jT).
void familyCell(int d, int iT, int jT, int x, int& i, int& j) {
    const int n = rules.searchWindow.side;
    // Family 0 runs along y, family 1 along x, family 2 keeps i + j fixed and family 3 keeps i - j
    // fixed, running backwards. On the diagonals the result can lie off the board, so callers that
    // walk the whole line must check it.
    switch (d) {
    case 0:
        i = iT, j = x;
        break;
    case 1:
        i = x, j = jT;
        break;
    case 2:
        i = iT + jT - x, j = x;
        break;
    default:
        i = iT - jT + n - 1 - x, j = n - 1 - x;
        break;
    }
}

// Raises the work score of the cells that answer the three of colour c behind the open-four cell
// threat.
void addDefence(const Board& board, int threat, int c, int* work) {
    const int n = rules.searchWindow.side;
    const int iT = threat % n, jT = threat / n;
    // The position of the threat cell itself in each family. For family 3 on a side of 15, row 7
    // is position 14 - 7 = 7.
    const int positions[4] = {jT, iT, jT, n - 1 - jT};
    for (int d = 0; d < 4; ++d) {
        BorderedLine line;
        line.fill(LINE_BORDER);
        for (int x = 0; x < n; ++x) {
            int i, j;
            familyCell(d, iT, jT, x, i, j);
            if (i >= 0 && i < n && j >= 0 && j < n)
                line[x + LINE_OFFSET] = board.cells[boardIndex(i, j)];
        }
        const int p = positions[d];
        // The threat cell is empty and threeDefence needs a stone, so a neighbour of colour c is
        // asked about instead, the one after the cell first.
        int q;
        if (lineCellValue(line, p + 1) == c)
            q = p + 1;
        else if (lineCellValue(line, p - 1) == c)
            q = p - 1;
        else
            continue;
        const int r = threeDefence(line, q);
        if (r <= 0) continue;
        // Bits 16 to 23 hold a cell only in the three-cell form; in the two-cell form they hold
        // just the marker.
        std::vector<int> named = {r & 0xFF, (r >> 8) & 0xFF};
        if (r >= 0x1000000) named.push_back((r >> 16) & 0xFF);
        for (int x : named) {
            int i, j;
            familyCell(d, iT, jT, x, i, j);
            work[j * n + i] += DEFENCE_BONUS;
        }
        // The first family that yields a three settles it; later ones are not looked at.
        return;
    }
}

// Plays move, values the position for the side then to move, and takes the stone back. The caller
// must already have put the move into the key and the ply count, and it undoes both afterwards. A
// track of 1 lets the node write to the table and to selDepth; 0 switches that off for the whole
// subtree.
int search(Board& board, int move, int width, int depth, int alpha, int beta, int track, int parity,
           double budget) {
    const int n = rules.searchWindow.side;
    const int at = BOARD_STRIDE * (move % n) + move / n;
    // A second pass happens when a leaf turns out to hold a threat: the node then starts again
    // with a new depth and budget, and is counted again.
    for (;;) {
        if (!searchRunning(*ctx.control)) {
            ctx.search.searchStopped = true;
            return 0;
        }
        if (ctx.search.searchStopped) return 0;
        ++ctx.search.nodeCount;
        int keys[ROOT_WIDTH], moves[ROOT_WIDTH];
        for (int k = 0; k < ROOT_WIDTH; ++k) keys[k] = UNSET_KEY, moves[k] = -1;
        const int c = board.count % 2 == 0 ? 1 : -1;
        board.cells[at] = c;
        ++board.count;
        // Called on each way out once the stone is down, and before the second pass, which places
        // it again.
        auto takeBack = [&] {
            board.cells[at] = 0;
            --board.count;
        };
        int best = NO_MOVE_VALUE, bestMove = -1;
        uint8_t kind = UPPER_BOUND;
        bool raised = false;
        const ProbeResult probe = probeEntry(ctx.positionKey, depth, alpha, beta);
        if (probe.value != TT_NO_VALUE) {
            takeBack();
            return probe.value;
        }
        const int hint = probe.hint;
        // A node is a leaf when both its depth and its budget are used up, so lines with few
        // replies, whose budget shrinks slowly, are followed further.
        if (depth <= 0 && budget < 1.0) {
            int v = -evaluate(ctx.evaluation, rules, board, c, parity);
            // Decisive values are replaced by the distance in plies, so a nearer win ranks higher:
            // 999999 at ply 1 against 999997 at ply 3.
            if (v >= 6500) v = 1000000 - ctx.search.plyCount;
            if (v <= -6500) v = ctx.search.plyCount - 1000000;
            takeBack();
            // A threat is not settled by evaluation alone. The node is searched again two plies
            // deep with a budget of 0.5, and with track at 0 so that nothing from the extension is
            // stored.
            if ((1500 <= v && v < 6500) || (-6500 < v && v <= -1500)) {
                depth = 2, budget = 0.5, track = 0;
                continue;
            }
            // Stored at depth 0 even when the node's own depth is negative, as it is below an
            // expanded depth-0 node.
            if (track == 1) storeEntry(ctx.positionKey, 0, v, EXACT, -1);
            return v;
        }
        scoreCandidates(ctx.candidates, rules, board);
        const int s = -c;
        std::vector<int> work(400, 0), four(400, 0);
        int forcing = 0, threat = 0;
        for (int m = 0; m < n * n; ++m) {
            const int bi = BOARD_STRIDE * (m % n) + m / n;
            if (board.cells[bi] != 0) continue;
            work[m] = ctx.candidates.candidateScores[planeOf(s)][bi];
            if (work[m] <= 0) continue;
            const int cs = ctx.candidates.candidateClasses[planeOf(s)][bi],
                      co = ctx.candidates.candidateClasses[planeOf(c)][bi];
            // A cell is forcing if the opponent would make a five there or the side to move gets
            // an open four or better. The opponent's open-four cell is kept as m + 1, so that 0
            // can mean none; the last one found stays.
            if (co == CLASS_FIVE || cs >= CLASS_OPEN_FOUR)
                ++forcing;
            else if (co == CLASS_OPEN_FOUR)
                threat = m + 1;
            else if (cs == CLASS_FOUR)
                four[m] = 1;
        }
        if (forcing == 0 && threat != 0) addDefence(board, threat - 1, c, work.data());
        for (int m = 0; m < n * n; ++m) {
            const int bi = BOARD_STRIDE * (m % n) + m / n;
            if (board.cells[bi] != 0) continue;
            int w = work[m];
            // Under a threat, cells that make a four gain a bonus, since a four has to be
            // answered. The rest lose the penalty, which the named defences offset with the bonus
            // already added.
            if (threat != 0) w += four[m] ? FOUR_BONUS : -NON_DEFENCE_PENALTY;
            if (w <= 0) continue;
            int key;
            if (m == hint) {
                key = HINT_KEY;
            } else if (w >= FIVE_SCORE) {
                // A five ends the node at once. The value is stored only when tracking is on, the
                // soft limit is not reached and the ply is within TT_WIN_PLY.
                takeBack();
                if (track == 1 && !softLimitReached(*ctx.control) &&
                    ctx.search.plyCount <= TT_WIN_PLY)
                    storeEntry(ctx.positionKey, depth, 1000000 - ctx.search.plyCount, EXACT,
                               static_cast<int16_t>(m));
                return 1000000 - ctx.search.plyCount;
            } else {
                key = w - KEY_OFFSET;
            }
            // Stopping at an equal key puts the later move in front, which is the tie order the
            // engine is tested for.
            int k = 0;
            while (k < width && keys[k] > key) ++k;
            if (k == width) continue;
            for (int t = width - 1; t > k; --t) keys[t] = keys[t - 1], moves[t] = moves[t - 1];
            keys[k] = key, moves[k] = m;
        }
        int count = 0;
        while (count < width && keys[count] != UNSET_KEY) ++count;
        // In a forced position the best-ranked move alone is searched, and it then receives the
        // whole budget.
        if (forcing > 0) count = std::min(count, 1);
        for (int k = 0; k < count; ++k) {
            const int m = moves[k];
            // The count already includes this node's stone, so its parity picks the keys of the
            // side to move: after the first stone it is 1, the second player's.
            const uint64_t key = ZobristKeys[board.count % 2][m];
            ctx.positionKey ^= key;
            ++ctx.search.plyCount;
            if (track == 1 && ctx.search.plyCount > ctx.search.selDepth)
                ctx.search.selDepth = ctx.search.plyCount;
            // A scale of 1/1 leaves the width unchanged; 1/2 would take a width of 30 to 16.
            const int cw =
                std::min(ctx.search.widthScaleNum * width / ctx.search.widthScaleDen + 1, width);
            const double b = budget / count;
            int v;
            // The narrow window asks only whether the child beats alpha. A value between alpha and
            // beta is a bound at best, so the child is searched again in full.
            if (raised) {
                v = -search(board, m, cw, depth - 1, -alpha - 1, -alpha, track, 1 - parity, b);
                if (alpha < v && v < beta)
                    v = -search(board, m, cw, depth - 1, -beta, -alpha, track, 1 - parity, b);
            } else {
                v = -search(board, m, cw, depth - 1, -beta, -alpha, track, 1 - parity, b);
            }
            --ctx.search.plyCount;
            ctx.positionKey ^= key;
            // Kept apart from alpha, so that a node whose children all fall short still returns
            // the best of their values.
            best = std::max(best, v);
            if (v > alpha) alpha = v, bestMove = m, kind = EXACT, raised = true;
            if (v >= WIN_VALUE) break;
            // Strictly greater: a child equal to beta lets the loop go on.
            if (alpha > beta) {
                kind = LOWER_BOUND;
                break;
            }
        }
        takeBack();
        if (track == 1)
            storeEntry(ctx.positionKey, depth, best, kind, static_cast<int16_t>(bestMove));
        return best;
    }
}

} // namespace plain

// What one root call leaves behind: its value, the counters and the table
// slot of the position after the move.
struct CallResult {
    // The node count and selDepth are running totals since the load, not figures for one call.
    int value, nodes, selDepth;
    TTEntry entry;
};

// Returns the slot as it stands without comparing keys, so an entry left there by another position
// is compared as well.
TTEntry slotAfter(const Board& board, int m) {
    const uint64_t key = ctx.positionKey ^ stoneKey(board, m);
    return loadSlot(TranspositionTable[keyLo(key) & TT_INDEX_MASK]);
}

} // namespace

TEST_F(SearchFixture, ThreeDefenceCellsAgreesWithThePlainFormOnRandomLines) {
    RandomPositions random(77);
    load(rows15({}));
    for (int t = 0; t < 20000; ++t) {
        const int n = 5 + random.draw(16);
        rules.searchWindow.side = n;
        rules.exactFive = random.draw(3) == 1;
        // The two rule flags are not set together, which matches the three rules of the case
        // table.
        rules.renjuRule = !rules.exactFive && random.draw(2) == 1;
        BorderedLine line;
        line.fill(LINE_BORDER);
        // Mostly stones of one colour, some empty, a few of the other colour
        // or a diagonal's border.
        for (int x = 0; x < n; ++x) {
            const int r = random.draw(10);
            line[x + LINE_OFFSET] = r < 4 ? 1 : r < 8 ? 0 : r < 9 ? -1 : LINE_BORDER;
        }
        const int q = random.draw(n);
        // A border cell is no valid question; empty cells are kept and must give 0.
        if (line[q + LINE_OFFSET] == LINE_BORDER) continue;
        ASSERT_EQ(threeDefenceCells(rules, line, q), plain::threeDefence(line, q))
            << "n " << n << " q " << q << " rule " << rules.exactFive << rules.renjuRule;
    }
}

// Sequences of root calls as the deepening makes them (each call's table
// entries seen by the next), on random positions under each rule, with leaf
// budgets, expanded depth-0 nodes and deeper searches.
TEST_F(SearchFixture, SameSearchAsThePlainFormOnRandomPositions) {
    RandomPositions random(2024);
    struct Call {
        int move, depth, alpha, beta;
        double budget;
    };
    for (int t = 0; t < 36; ++t) {
        const int n = t % 6 == 5 ? 20 : t % 6 == 4 ? 9 : 15;
        const int rule = t % 3;
        const auto rows = random.next(n, 3 + random.draw(n == 9 ? 20 : 34));

        // The root calls: the best-scored cells, at depths 0, 1, 2 with the
        // driver's budgets and some narrow windows.
        load(rows, rule);
        scoreCandidates(ctx.candidates, rules, board);
        const int plane = planeOf(colourToMove(board));
        std::vector<std::pair<int, int>> scored;
        for (int m = 0; m < n * n; ++m)
            if (board.cells[moveToBoardIndex(rules, m)] == 0)
                scored.push_back(
                    {ctx.candidates.candidateScores[plane][moveToBoardIndex(rules, m)], m});
        // Sorting pairs in reverse gives the highest score first and, among equals, the larger
        // move, as the search itself orders them.
        std::sort(scored.rbegin(), scored.rend());
        std::vector<Call> calls;
        for (int depth = 0; depth <= 2; ++depth)
            for (int k = 0; k < 4 && k < static_cast<int>(scored.size()); ++k) {
                // About one call in three gets a narrow window, so that bounds and cut-offs are
                // compared as well as exact values.
                const int wide = random.draw(3) != 0;
                const int a = wide ? -SEARCH_INFINITY : random.draw(400) - 200;
                // At depth 0 the budgets are 0.5, 1.5 or 2.5, giving both leaves and expanded
                // nodes; deeper calls get 3375 / 4 = 843.75.
                calls.push_back({scored[k].second, depth, a,
                                 wide ? SEARCH_INFINITY : a + 1 + random.draw(50),
                                 depth == 0 ? 0.5 + random.draw(3) : 15.0 * 15 * 15 / 4});
            }

        std::vector<CallResult> expected;
        // The ranking above filled the candidate tables, so the position is loaded again before
        // the plain run.
        load(rows, rule);
        for (const Call& c : calls) {
            // The plain search expects its caller to apply the key and the ply, which is done and
            // undone here around each call.
            const int v = [&] {
                const uint64_t key = stoneKey(board, c.move);
                ctx.positionKey ^= key;
                ++ctx.search.plyCount;
                const int r = plain::search(board, c.move, ROOT_WIDTH, c.depth, c.alpha, c.beta, 1,
                                            0, c.budget);
                --ctx.search.plyCount;
                ctx.positionKey ^= key;
                return r;
            }();
            expected.push_back(
                {v, ctx.search.nodeCount, ctx.search.selDepth, slotAfter(board, c.move)});
        }
        const uint64_t rootKey = ctx.positionKey;
        const Board before = board;

        load(rows, rule);
        // The table is not reset between calls, so a wrong entry left by one call can show up in
        // the next.
        for (size_t k = 0; k < calls.size(); ++k) {
            const Call& c = calls[k];
            const int v = search(c.move, ROOT_WIDTH, c.depth, c.alpha, c.beta, 1, c.budget);
            const CallResult& e = expected[k];
            const TTEntry slot = slotAfter(board, c.move);
            SCOPED_TRACE("position " + std::to_string(t) + " call " + std::to_string(k));
            ASSERT_EQ(v, e.value);
            ASSERT_EQ(ctx.search.nodeCount, e.nodes);
            ASSERT_EQ(ctx.search.selDepth, e.selDepth);
            // Compares the raw bytes of the slot, so depth, bound and move must agree along with
            // the value.
            ASSERT_EQ(std::memcmp(&slot, &e.entry, sizeof slot), 0);
        }
        EXPECT_EQ(ctx.positionKey, rootKey);
        EXPECT_EQ(std::memcmp(&before, &board, sizeof board), 0);
    }
}

// Beside other threads a node puts off the children another thread is on and
// searches them after the rest. With nothing busy that is exactly the plain
// search; with any one child of the searched node marked busy, that child is
// still searched, so the node's value stays the plain one.
TEST_F(SearchFixture, PutOffChildrenAreStillSearched) {
    RandomPositions random(17);
    for (int t = 0; t < 3; ++t) {
        const auto position = random.next(9, 7 + 2 * t);
        load(position);
        int m = 0;
        // The scores are zero after a load, so the first test enters the loop, which fills them;
        // cell 0 is therefore passed over. The loop relies on some empty cell having a positive
        // score.
        while (board.cells[moveToBoardIndex(rules, m)] != 0 ||
               ctx.candidates.candidateScores[planeOf(colourToMove(board))]
                                             [moveToBoardIndex(rules, m)] <= 0) {
            scoreCandidates(ctx.candidates, rules, board);
            ++m;
        }
        const int plain = search(m, ROOT_WIDTH, 3, -SEARCH_INFINITY, SEARCH_INFINITY, 1, 200.0);
        const int plainNodes = ctx.search.nodeCount;

        load(position);
        ctx.search.sharing = true;
        // With nothing marked busy, sharing must change neither the value nor the node count.
        EXPECT_EQ(search(m, ROOT_WIDTH, 3, -SEARCH_INFINITY, SEARCH_INFINITY, 1, 200.0), plain);
        EXPECT_EQ(ctx.search.nodeCount, plainNodes);

        const uint64_t afterM = ctx.positionKey ^ stoneKey(board, m);
        int putOff = 0;
        for (int c = 0; c < 81; ++c) {
            if (c == m || board.cells[moveToBoardIndex(rules, c)] != 0) continue;
            load(position);
            ctx.search.sharing = true;
            // The child's key adds the reply c to the position after m. With 7 stones m is the
            // second player's, and (7 + 1) & 1 = 0 picks the first player's keys for the reply.
            const uint64_t busy = afterM ^ ZobristKeys[(board.count + 1) & 1][c];
            markBusy(busy);
            const int v = search(m, ROOT_WIDTH, 3, -SEARCH_INFINITY, SEARCH_INFINITY, 1, 200.0);
            // The mark is removed so that it cannot put off children in the following runs.
            clearBusy(busy);
            EXPECT_EQ(v, plain) << "position " << t << ", busy child " << c;
            // A different node count is the sign that the mark changed the order of search.
            putOff += ctx.search.nodeCount != plainNodes;
        }
        EXPECT_GT(putOff, 0) << "position " << t; // some busy child changed the order
    }
}

// A search stopped partway (by the budget, or by another thread that recorded
// its root move first) leaves in the shared table only values it finished:
// searching the same move again on that table gives the value of a search
// from an empty table, wherever the stop fell.
TEST_F(SearchFixture, StoppedSearchLeavesOnlyFinishedValuesInTheTable) {
    const auto position = RandomPositions(2).next(15, 8); // a quiet position
    load(position);
    scoreCandidates(ctx.candidates, rules, board);
    const int plane = planeOf(colourToMove(board));
    int m = 0;
    while (board.cells[moveToBoardIndex(rules, m)] != 0 ||
           ctx.candidates.candidateScores[plane][moveToBoardIndex(rules, m)] <= 0)
        ++m;
    constexpr int DEPTH = 8;
    constexpr double BUDGET = 2e6;
    int fresh = 0;
    int64_t freshMs = 0;
    for (int run = 0; run < 2; ++run) { // the second run's time, with warm caches
        load(position);
        const int64_t start = tickMs();
        fresh = search(m, ROOT_WIDTH, DEPTH, -SEARCH_INFINITY, SEARCH_INFINITY, 1, BUDGET);
        freshMs = tickMs() - start;
    }
    // The shortest stop comes at a tenth of this time, so 10 ms leaves it at least one whole
    // millisecond.
    ASSERT_GE(freshMs, 10) << "the search must run long enough to be stopped partway";

    int stopped = 0;
    for (const double share : {0.1, 0.3, 0.5, 0.7, 0.9}) {
        load(position);
        // Plays the watchdog's part by writing the done state while the search runs.
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(int64_t(share * freshMs)));
            control.state.store(WATCHDOG_DONE);
        });
        search(m, ROOT_WIDTH, DEPTH, -SEARCH_INFINITY, SEARCH_INFINITY, 1, BUDGET);
        // Joined before the state is reset below; a late write would otherwise stop the second
        // search as well.
        stopper.join();
        if (!ctx.search.searchStopped) continue; // it finished before the stop
        ++stopped;
        // The same table, everything else as at the start.
        clearCandidateTables(ctx.candidates, rules);
        clearEvaluationCaches(ctx.evaluation);
        // Both have to be reset: either the flag or the control state alone would make the next
        // search return 0 at once.
        ctx.search.searchStopped = false;
        control.state.store(SEARCH_RUNNING);
        EXPECT_EQ(search(m, ROOT_WIDTH, DEPTH, -SEARCH_INFINITY, SEARCH_INFINITY, 1, BUDGET), fresh)
            << "stopped after " << share * 100 << "% of " << freshMs << " ms";
    }
    // If each run had finished before its stop, nothing would have been checked.
    EXPECT_GT(stopped, 0);
}
