/*
 * Checks the threat search, which looks for a win by consecutive fours, on hand-drawn positions
 * and against a plain second implementation on random ones. A result below side * side is the
 * winning first move, side * side means no win is proven, and one more means the depth ran out
 * first. The fixture draws a position into the board and the global rules, runs the search through
 * the shared context, and compares the line state left behind with a fresh build. The rule is
 * freestyle at the start of each fixture test, so other rules are set explicitly, after the
 * position.
 */
#include "AI/threats/threatSearch.h"

#include "AI/alphaBeta.h"
#include "AI/searchControl.h"
#include "AI/threats/threatDetection.h"
#include "AI/threats/threatMemo.h"
#include "tests/ruleSettings.h"

#include "AI/rules/forbidden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

class ThreatSearch : public ::testing::Test {
  protected:
    SearchControl control; // the test's own, read by the threat search through ctx

    void SetUp() override {
        setRule(rules, FREESTYLE);
        // The context is shared with other tests, so it holds a pointer to this fixture's member
        // only between SetUp and TearDown.
        ctx.control = &control;
        ctx.search.searchStopped = false;
    }
    void TearDown() override {
        // The control dies with the fixture; without this the context would keep a dangling
        // pointer.
        ctx.control = &NEVER_STOPPED;
        ctx.search.searchStopped = false;
    }

    // One string per row j, one character per column i: 'X' +1, 'O' -1, '.' empty.
    void setPosition(const std::vector<std::string>& rows) {
        // The number of rows sets the window side, and each row must be as long as there are rows.
        // The rule is left as it was.
        const int side = static_cast<int>(rows.size());
        rules.searchWindow.side = side;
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
        // Copied first, so the stones left in the line state are compared with the position as it
        // was before the call.
        const Board before = board;
        const int r = threatSearch(ctx, board, 1, attacker, depth);
        EXPECT_EQ(ctx.threats.threatPath.length, 0);
        for (int i = 0; i < rules.searchWindow.side; ++i)
            for (int j = 0; j < rules.searchWindow.side; ++j)
                EXPECT_EQ(lineStone(ctx.threats.threatLines, i, j), before.cells[boardIndex(i, j)]);
        // The search places and removes stones in its line state as it goes. Rebuilding from the
        // board and comparing the line through each cell in each direction catches a removal that
        // restored the stone but not the lines derived from it.
        LineBoard fresh;
        buildLineBoard(rules, fresh, board);
        const int n = rules.searchWindow.side;
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                for (int d = 0; d < LINE_DIRECTIONS; ++d) {
                    BorderedLine a, b;
                    readCellLine(rules, ctx.threats.threatLines, i, j, d, a);
                    readCellLine(rules, fresh, i, j, d, b);
                    EXPECT_EQ(a, b) << "line " << d << " through " << i << "," << j;
                }
            }
        }
        return r;
    }

    // On a 15x15 window this is 225 and undecided is 226, while the cell (2, 2) is move 2 * 15 + 2
    // = 32.
    int noWin() const { return rules.searchWindow.side * rules.searchWindow.side; }
    int undecided() const { return noWin() + 1; }

    SavedSettings saved;
    Board board;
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

// X holds 2..5 on row 4 with O at 1, so (6, 4) is the one completing cell. Depth 8 must give the
// same move as depth 1, because the shallow iterations run first and a win ends the search.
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
    EXPECT_EQ(search(1, 1), moveNumber(rules, 6, 4));
    EXPECT_EQ(search(1, 8), moveNumber(rules, 6, 4));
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
    // The answer is move 7 * 15 + 3 = 108 although (4, 2) has the smaller number 34: scan order
    // decides, not the move number.
    EXPECT_EQ(search(1, 1), moveNumber(rules, 3, 7));
}

TEST_F(ThreatSearch, AWinThroughOneFourNeedsTheSecondIteration) {
    setPosition(DOUBLE_FOUR);
    // Depth 1: the child after the reply is at depth 0 and never looks for fives.
    EXPECT_EQ(search(1, 1), undecided());
    // One level plays (2, 2) and O's answer at one completing cell; the second level then finds
    // the five at the other.
    EXPECT_EQ(search(1, 2), moveNumber(rules, 2, 2));
    EXPECT_EQ(search(1, 8), moveNumber(rules, 2, 2));
}

TEST_F(ThreatSearch, TheDriverDepthsRunFiveAndFourIterations) {
    // Positions whose first win needs exactly five (depth 8) or four (depth 7)
    // levels of attacking moves; the shallower depth is cut and stays undecided.
    struct {
        std::vector<std::string> rows;
        Rule rule;
        // Depth 7 means four iterations and depth 8 means five, so the first and third cases fail
        // with four and win with five. The second fails with three and wins with four. The last
        // two numbers are the winning cell.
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
        setRule(rules, c.rule);
        EXPECT_EQ(search(c.attacker, c.shallow), undecided());
        EXPECT_EQ(search(c.attacker, c.deep), moveNumber(rules, c.i, c.j));
    }
}

TEST_F(ThreatSearch, OpenFoursAreTriedBeforeAnyFour) {
    std::vector<std::string> rows = DOUBLE_FOUR;
    rows[8] = "..........X....";
    rows[9] = "..........X....";
    rows[10] = "..........X....";
    setPosition(rows);
    // The scan reaches (2, 2) long before column 10, and that double four wins too. The open four
    // at (10, 7) still comes first because it needs no reply searched, so the first iteration
    // already returns it.
    EXPECT_EQ(search(1, 8), moveNumber(rules, 10, 7));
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
    // No four can be played, so no line is cut by the depth and the first iteration proves there
    // is no win. Asking with depth 0 looks at nothing and therefore stays undecided.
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
    // O can complete at (1, 2) or (6, 2), so one block is not enough and X's three is too slow.
    setPosition(rows);
    EXPECT_EQ(search(1, 8), noWin());
    rows[7] = "....OXXXX..";
    setPosition(rows);
    // X's own five at (9, 7) ends the game before O can complete, so it has to be looked for
    // before O's threats.
    EXPECT_EQ(search(1, 8), moveNumber(rules, 9, 7));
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
    // O completes at (6, 1) and at (6, 7). Neither four is open, but blocking one leaves the
    // other.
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
    // X at (6, 2) joins the stones at j = 3..5 into a four with both (6, 1) and (6, 6) free. No
    // reply has to be searched, so depth 1 is enough.
    EXPECT_EQ(search(1, 1), moveNumber(rules, 6, 2));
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
    setRule(rules, RENJU);
    // X at (7, 7) would make a three along row 7 and another along column 7. As the forced reply
    // is not allowed, O wins without a deeper search and depth 1 suffices.
    EXPECT_EQ(search(-1, 1), moveNumber(rules, 6, 6));
    setRule(rules, FREESTYLE);
    // Here X may answer at (7, 7), so there is no win at depth 1. The check accepts both no win
    // and undecided.
    EXPECT_GE(search(-1, 1), noWin());
}

TEST_F(ThreatSearch, RenjuFirstPlayerNeverFoursOnAForbiddenCell) {
    setPosition(DOUBLE_FOUR);
    setRule(rules, RENJU);
    // A single four does not help either: X at (1, 2) completes at (2, 2), and O's answer there
    // closes both threes.
    EXPECT_EQ(search(1, 8), noWin());
    setRule(rules, EXACT_FIVE);
    EXPECT_EQ(search(1, 8), moveNumber(rules, 2, 2));
}

TEST_F(ThreatSearch, RenjuFirstPlayerNeverBlocksOnAForbiddenCell) {
    // O's diagonal four completes at (2, 2), where X would make two fours.
    std::vector<std::string> rows = DOUBLE_FOUR;
    // X's column at i = 2 and its three on row 2 stay in place, so the block at (2, 2) still makes
    // two fours. The X on row 7 closes the far end of O's diagonal, which leaves (2, 2) as its one
    // completing cell.
    rows[3] = "..XO...........";
    rows[4] = "..X.O..........";
    rows[5] = "..X..O.........";
    rows[6] = "..O...O........";
    rows[7] = ".......X.......";
    setPosition(rows);
    EXPECT_EQ(search(1, 8), moveNumber(rules, 2, 2));
    setRule(rules, RENJU);
    // The block is forced and forbidden at once, so X has no move left to try and the result is a
    // proven no win.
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
    // Column 5 becomes an open four at j = 3..6, and row 3 gets a four that completes at (4, 3).
    // The scan meets this cell before (5, 7).
    EXPECT_EQ(search(1, 1), moveNumber(rules, 5, 3));
    setRule(rules, RENJU);
    // The other end of the column, (5, 7), makes the open four alone and is allowed.
    EXPECT_EQ(search(1, 1), moveNumber(rules, 5, 7));
}

// The search written plainly: no cached threat codes, no pass-one filter,
// every line copied, a std::map for the memo. The engine's search must give
// the same answer, NO_WIN and UNDECIDED included.
class PlainSearch {
  public:
    // With top set, this deepens by recursion: it runs the search one level shallower first and
    // goes on only if that was undecided. Without top, it searches one position inside an
    // iteration. The board is read only to build the lines at the top; below that, the position
    // lives in the lines and the path.
    int search(const Board& board, int top, int a, int depth) {
        const int nn = n() * n();
        // Depth 8 becomes five iterations and 4..7 become four; smaller depths stay. The recursion
        // passes on at most 4, which this mapping leaves alone.
        if (top) depth = depth == 8 ? 5 : depth >= 4 ? 4 : depth;
        if (depth == 0) {
            // False means that some line reached the depth limit, and true that none has, the
            // reverse of what the name suggests.
            cut = false;
            return nn + 1;
        }
        if (top) {
            memo.clear();
            const int r = search(board, 1, a, depth - 1);
            if (r < nn) return r;
            // Still true after the shallower iteration, so all its lines ended by themselves.
            // Searching deeper could not find more, and no win is proven.
            if (cut) return nn;
            cut = true;
            // The memo is deliberately not cleared here, so results of the shallower iteration
            // carry over to this one.
            path.clear();
            buildLineBoard(rules, lines, board);
        }
        const std::u16string key = keyOf();
        const auto found = memo.find(key);
        if (found != memo.end()) {
            const int r = found->second & 0xFFFF;
            // Wins and proven no-wins hold at any depth. An undecided result counts only for the
            // same remaining depth; one from a shallower iteration must be searched again.
            if (r <= nn || (r == nn + 1 && found->second >> 16 == depth)) return r;
        }
        const int r = body(board, a, depth);
        // The depth goes above the low 16 bits and the result into them. A failed body is stored
        // as a proven no win only while no line of this iteration has been cut.
        memo[key] = (depth << 16) + (r >= 0 ? r : cut ? nn : nn + 1);
        return r >= 0 ? r : cut ? nn : nn + 1;
    }

  private:
    static int n() { return rules.searchWindow.side; }
    bool forbidden(int m) { return forbiddenMove(rules, lines, m % n(), m / n()) != ALLOWED; }
    void put(int m, int colour) { setLineStone(rules, lines, m % n(), m / n(), colour); }
    // The path alternates attacker and defender moves. Sorting each side separately and
    // interleaving them again gives one key to all orders that lead to the same stones, so
    // transpositions share a memo entry.
    std::u16string keyOf() const {
        std::u16string attacker, defender, key(path.size(), 0);
        for (size_t k = 0; k < path.size(); ++k) (k % 2 ? defender : attacker) += path[k];
        std::sort(attacker.begin(), attacker.end());
        std::sort(defender.begin(), defender.end());
        for (size_t k = 0; k < attacker.size(); ++k) key[2 * k] = attacker[k];
        for (size_t k = 0; k < defender.size(); ++k) key[2 * k + 1] = defender[k];
        return key;
    }
    // Plays m, answers at the cell of code k, searches on; -1 when it does not win.
    int tryFour(const Board& board, int a, int d, int m, int k) {
        // The caller has already placed m. This function removes both m and the reply on every way
        // out, so the caller must not undo m again.
        const int q = k & 0xFFFF;
        put(q, -a);
        // Asked with the reply on the board. If the defender may not play the one cell that stops
        // the five, the attacker has won.
        bool win = forbidden(q);
        if (!win) {
            path += char16_t(m + n());
            path += char16_t(q + n());
            // Both no win and undecided count as failure here; the flag remembers which of the two
            // it was.
            win = search(board, 0, a, d - 1) < n() * n();
            path.resize(path.size() - 2);
        }
        put(q, 0);
        put(m, 0);
        return win ? m : -1;
    }
    // Returns the winning move or -1. The order matters: an own five comes before any defence, and
    // a forced defence comes before free choice of a four.
    int body(const Board& board, int a, int d) {
        const int h = findFourThreats(rules, lines, a);
        if (h != 0) return h & 0xFFFF;
        const int defence = findFourThreats(rules, lines, -a);
        // The defender's fours cannot all be stopped by one stone, so no attacking four comes in
        // time.
        if (defence >= THREAT_WIN) return -1;
        if (defence != 0) {
            const int b = defence & 0xFFFF;
            put(b, a);
            // The comma expression takes the stone off again and then returns the cell, so the
            // lines are left as they were found.
            if (openFourAt(rules, b % n(), b / n(), lines) && !forbidden(b)) return put(b, 0), b;
            const int k = fourThreatAt(rules, b % n(), b / n(), lines);
            // A block that makes no four gives the defender a free move, which ends this kind of
            // attack.
            if (k == 0 || forbidden(b)) return put(b, 0), -1;
            return tryFour(board, a, d, b, k);
        }
        // The first pass goes over the whole window for open fours, which win without a search.
        // Only then does the second pass try the fours that need a reply searched.
        for (int pass = 1; pass <= 2; ++pass) {
            for (int i = 0; i < n(); ++i) {
                for (int j = 0; j < n(); ++j) {
                    if (!nearOwn(i, j, a)) continue;
                    const int m = j * n() + i;
                    put(m, a);
                    if (pass == 1) {
                        const bool win = openFourAt(rules, i, j, lines) && !forbidden(m);
                        put(m, 0);
                        if (win) return m;
                        continue;
                    }
                    const int k = fourThreatAt(rules, i, j, lines);
                    if (k == 0 || forbidden(m)) {
                        put(m, 0);
                        continue;
                    }
                    // No removal of m is needed after a failure, because tryFour has already done
                    // it.
                    if (tryFour(board, a, d, m, k) >= 0) return m;
                }
            }
        }
        return -1;
    }
    // Limits the scan to empty cells with an attacker's stone at one of the neighbour offsets. The
    // limit affects the answer's order as well as the cost, since the first winning cell is
    // returned.
    bool nearOwn(int i, int j, int a) const {
        if (lineStone(lines, i, j) != 0) return false;
        for (const auto& offset : NEIGHBOUR_OFFSETS) {
            const int x = i + offset[0], y = j + offset[1];
            if (x >= 0 && x < n() && y >= 0 && y < n() && lineStone(lines, x, y) == a) return true;
        }
        return false;
    }

    std::map<std::u16string, int> memo;
    std::u16string path;
    bool cut = false;
    LineBoard lines;
};

TEST_F(ThreatSearch, MatchesThePlainSearchOnRandomPositions) {
    // The fixed seed makes the positions the same on each run, so a reported trial number can be
    // reproduced.
    std::mt19937 random(2024);
    PlainSearch plain;
    int wins = 0;
    for (int trial = 0; trial < 300; ++trial) {
        const Rule rule = Rule(random() % 3);
        // About half the trials use side 15, the rest a side from 5 to 20.
        const int side = random() % 2 ? 15 : 5 + int(random() % 16);
        std::vector<std::string> rows(side, std::string(side, '.'));
        // Up to a third of the cells are drawn. A later stone may land on an earlier one and
        // replace it, so the position can hold fewer.
        const int stones = int(random() % (side * side / 3 + 1));
        for (int k = 0; k < stones; ++k)
            rows[random() % side][random() % side] = "XO"[random() % 2];
        setPosition(rows);
        setRule(rules, rule);
        for (int attacker : {1, -1}) {
            // These depths stand for one, two, three, four and five iterations.
            for (int depth : {1, 2, 3, 7, 8}) {
                const int expected = plain.search(board, 1, attacker, depth);
                wins += expected < noWin();
                ASSERT_EQ(threatSearch(ctx, board, 1, attacker, depth), expected)
                    << "trial " << trial << " rule " << rule << " attacker " << attacker
                    << " depth " << depth;
            }
        }
    }
    // Out of 300 * 2 * 5 = 3000 comparisons, more than 300 must be wins, or agreement would mostly
    // show that both searches find nothing.
    EXPECT_GT(wins, 300); // the positions exercise both outcomes
}

TEST_F(ThreatSearch, StopsAtOnceWhenTheTimeIsOver) {
    setPosition(DOUBLE_FOUR);
    control.state = WATCHDOG_DONE;
    // A stopped search has proven nothing, so it answers undecided even though the position holds
    // a win.
    EXPECT_EQ(threatSearch(ctx, board, 1, 1, 8), undecided());
    EXPECT_TRUE(ctx.search.searchStopped);
    control.state = SEARCH_RUNNING;
    // The stop is remembered in the context, so setting the control back to running is not enough;
    // the flag has to be cleared as well.
    EXPECT_EQ(threatSearch(ctx, board, 1, 1, 8), undecided()); // still stopped
    ctx.search.searchStopped = false;
    EXPECT_EQ(threatSearch(ctx, board, 1, 1, 8), moveNumber(rules, 2, 2));
}

} // namespace
