/*
 * Checks renju verdicts on the first player's moves by building line boards, judging cells on them
 * and comparing the result with a known or separately computed one. Hand-made shapes around (7, 7)
 * fix the order of the verdicts and the recursive judging of a three's key cells. Random positions
 * are compared with plainForbidden() and plainRealThrees(), which call each other. The judging
 * calls work on the board itself, so it is compared before and after with sameLines(). The tests
 * share the global rules, whose window side has to equal the n given to position().
 */
#include "AI/rules/forbidden.h"
#include "AI/board.h"
#include "AI/patterns/boardLines.h"
#include "AI/rules/lineChecks.h"
#include "protocol/settings.h"
#include "tests/ruleSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int32_t UNUSED = -777; // elements outside the lines in use

struct Cell {
    int i, j;
};

// A LineBoard of an n x n window holding the given stones.
LineBoard position(int n, const std::vector<Cell>& black, const std::vector<Cell>& white) {
    LineBoard lines;
    // Filled first, so that a stray write to an element outside the lines in use shows up in
    // sameLines().
    std::fill(std::begin(lines.values), std::end(lines.values), UNUSED);
    for (int line = 0; line < 2 * n - 1; ++line)
        for (int k = 0; k < n; ++k) {
            const int32_t value = line - k >= 0 && line - k < n ? 0 : LINE_BORDER;
            lines.values[SUM_DIAGONALS + LINE_LENGTH * line + k] = value;
            lines.values[DIFF_DIAGONALS + LINE_LENGTH * line + k] = value;
        }
    // The loop above wrote diagonals only; emptying each cell through setLineStone() prepares its
    // other lines. This has to come before the stones, which it would wipe out.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) setLineStone(rules, lines, i, j, 0);
    for (const Cell& c : black) setLineStone(rules, lines, c.i, c.j, 1);
    for (const Cell& c : white) setLineStone(rules, lines, c.i, c.j, -1);
    return lines;
}

// Border and UNUSED elements are compared as well, and a stone taken back on only some of its
// lines counts as a difference.
bool sameLines(const LineBoard& a, const LineBoard& b) {
    return std::equal(std::begin(a.values), std::end(a.values), b.values);
}

class Forbidden : public ::testing::Test {
  protected:
    // Renju is switched on because forbiddenMove() allows every move without it.
    void SetUp() override {
        rules.searchWindow.side = 15;
        rules.renjuRule = true;
        rules.exactFive = false;
    }
    void TearDown() override {
        rules.renjuRule = false;
        rules.exactFive = false;
        rules.searchWindow.side = 15;
    }
};

// The first player's stones around (7, 7), which is tested empty.
const std::vector<Cell> TWO_THREES = {{7, 5}, {7, 6}, {5, 7}, {6, 7}};

// The stone on (7, 7) is not listed in black, as the test judges that cell both empty and filled.
struct ForbiddenCase {
    const char* shape;
    std::vector<Cell> black, white;
    ForbiddenKind expected;
};

// Cases with several shapes at once fix the order: exactly five is allowed whatever crosses it,
// then come double four, double three and overline.
TEST_F(Forbidden, JudgesTheShapesMadeOnTheCentre) {
    const std::vector<Cell> none;
    // In the second case the row three has key cells (7, 4) and (7, 8). A stone on (7, 4) makes
    // four on row 7 and, with (4, 4), (5, 4) and (6, 4), four on column 4; (7, 8) does the same
    // with column 8. Both are double fours, so the row three does not count and one three is left,
    // which is allowed. Without the column 8 stones (7, 8) is legal and both threes count.
    const ForbiddenCase cases[] = {
        {"two open threes", TWO_THREES, none, FORBIDDEN_DOUBLE_THREE},
        {"both key cells of one three make a double four",
         {{7, 5}, {7, 6}, {5, 7}, {6, 7}, {4, 4}, {5, 4}, {6, 4}, {4, 8}, {5, 8}, {6, 8}},
         none,
         ALLOWED},
        {"one key cell of the three is still legal",
         {{7, 5}, {7, 6}, {5, 7}, {6, 7}, {4, 4}, {5, 4}, {6, 4}},
         none,
         FORBIDDEN_DOUBLE_THREE},
        {"one three closed by the opponent", TWO_THREES, {{7, 4}, {7, 9}}, ALLOWED},
        {"a four and a three", {{7, 4}, {7, 5}, {7, 6}, {5, 7}, {6, 7}}, none, ALLOWED},
        {"two fours",
         {{7, 4}, {7, 5}, {7, 6}, {4, 7}, {5, 7}, {6, 7}},
         none,
         FORBIDDEN_DOUBLE_FOUR},
        {"X.XXX.X on one line", {{7, 3}, {7, 5}, {7, 6}, {7, 9}}, none, FORBIDDEN_DOUBLE_FOUR},
        {"XX.XX.XX on one line",
         {{7, 3}, {7, 4}, {7, 6}, {7, 9}, {7, 10}},
         none,
         FORBIDDEN_DOUBLE_FOUR},
        {"six in a row", {{7, 3}, {7, 4}, {7, 5}, {7, 6}, {7, 8}}, none, FORBIDDEN_OVERLINE},
        {"exactly five beside a four",
         {{7, 3}, {7, 4}, {7, 5}, {7, 6}, {4, 7}, {5, 7}, {6, 7}},
         none,
         ALLOWED},
        {"exactly five beside an overline",
         {{7, 3}, {7, 4}, {7, 5}, {7, 6}, {1, 7}, {2, 7}, {3, 7}, {5, 7}, {6, 7}},
         none,
         ALLOWED},
        {"a double four is named before a double three",
         {{7, 4}, {7, 5}, {7, 6}, {4, 7}, {5, 7}, {6, 7}, {6, 6}, {5, 5}, {6, 8}, {5, 9}},
         none,
         FORBIDDEN_DOUBLE_FOUR},
        {"a double three is named before an overline",
         {{7, 2}, {7, 3}, {7, 4}, {7, 5}, {7, 6}, {5, 7}, {6, 7}, {6, 6}, {5, 5}},
         none,
         FORBIDDEN_DOUBLE_THREE},
        {"both key cells of one three make five",
         {{7, 5},
          {7, 6},
          {5, 7},
          {6, 7},
          {3, 8},
          {4, 8},
          {5, 8},
          {6, 8},
          {3, 4},
          {4, 4},
          {5, 4},
          {6, 4}},
         none,
         ALLOWED},
        {"a three with no room for a straight four",
         {{7, 5}, {7, 6}, {5, 7}, {6, 7}},
         {{7, 3}, {7, 9}},
         ALLOWED},
    };
    for (const ForbiddenCase& c : cases) {
        LineBoard lines = position(15, c.black, c.white);
        const LineBoard before = lines;
        EXPECT_EQ(forbiddenMove(rules, lines, 7, 7), c.expected) << c.shape;
        EXPECT_TRUE(sameLines(lines, before)) << c.shape;
        // A stone already on the cell is judged in place and left there.
        setLineStone(rules, lines, 7, 7, 1);
        const LineBoard placed = lines;
        EXPECT_EQ(forbiddenMove(rules, lines, 7, 7), c.expected) << c.shape << ", stone in place";
        EXPECT_TRUE(sameLines(lines, placed)) << c.shape;
    }
}

// The two threes are judged with a second player's stone on the cell, then with renju off.
// exactFive stays true for the last check: on its own it does not forbid a six.
TEST_F(Forbidden, AllowsEverythingOutsideRenjuAndForTheSecondPlayersCells) {
    LineBoard lines = position(15, TWO_THREES, {{7, 7}});
    EXPECT_EQ(forbiddenMove(rules, lines, 7, 7), ALLOWED);
    lines = position(15, TWO_THREES, {});
    rules.renjuRule = false;
    EXPECT_EQ(forbiddenMove(rules, lines, 7, 7), ALLOWED);
    rules.exactFive = true;
    EXPECT_EQ(forbiddenMove(rules, lines, 7, 7), ALLOWED);
    lines = position(15, {{7, 3}, {7, 4}, {7, 5}, {7, 6}, {7, 8}}, {});
    EXPECT_EQ(forbiddenMove(rules, lines, 7, 7), ALLOWED);
}

// A three on the row through (7, 7) whose one key cell K = (7, 8) is judged
// two levels down: K makes a four and two threes; the column three's one key
// cell (10, 8) becomes a double four once the stones on the diagonal
// i + j = 18 are there. Then K has one real three, is legal, and (7, 7) has
// two real threes; without them K is a double three and (7, 7) has one.
const std::vector<Cell> DEEP_BASE = {{7, 5}, {7, 6}, {5, 7}, {6, 7},
                                     {8, 8}, {9, 8}, {6, 9}, {5, 10}};
// (7, 3) keeps (7, 4) from making a four open at both ends, so (7, 8) is the row three's one key
// cell. (5, 8) does the same to (6, 8) on column 8, which leaves (10, 8).
const std::vector<Cell> DEEP_BLOCKERS = {{7, 3}, {5, 8}};
const std::vector<Cell> DEEP_DIAGONAL = {{11, 7}, {12, 6}, {13, 5}};

TEST_F(Forbidden, KeyCellsAreJudgedRecursivelyWithTheEnclosingStonesInPlace) {
    std::vector<Cell> deep = DEEP_BASE;
    deep.insert(deep.end(), DEEP_DIAGONAL.begin(), DEEP_DIAGONAL.end());
    const struct {
        const char* shape;
        std::vector<Cell> black;
        ForbiddenKind centre, keyCell;
        int realThrees;
    } cases[] = {
        {"key cell of the column three is a double four", deep, FORBIDDEN_DOUBLE_THREE, ALLOWED, 2},
        {"key cell of the column three is legal", DEEP_BASE, ALLOWED, FORBIDDEN_DOUBLE_THREE, 1},
    };
    for (const auto& c : cases) {
        LineBoard lines = position(15, c.black, DEEP_BLOCKERS);
        const LineBoard before = lines;
        EXPECT_EQ(forbiddenMove(rules, lines, 7, 7), c.centre) << c.shape;
        // K has to be judged as it is while (7, 7) is being judged, so the centre stone goes down
        // first.
        setLineStone(rules, lines, 7, 7, 1);
        EXPECT_EQ(realThreeCountAt(rules, lines, 7, 7), c.realThrees) << c.shape;
        EXPECT_EQ(forbiddenMove(rules, lines, 7, 8), c.keyCell) << c.shape;
        setLineStone(rules, lines, 7, 8, 1);
        // One level deeper, with both stones in place: if (10, 8) is a double four, the column
        // three through K is not real, K keeps only its diagonal three and is allowed. Otherwise K
        // has two real threes.
        EXPECT_EQ(forbiddenMove(rules, lines, 10, 8),
                  c.keyCell == ALLOWED ? FORBIDDEN_DOUBLE_FOUR : ALLOWED)
            << c.shape;
        setLineStone(rules, lines, 7, 8, 0);
        setLineStone(rules, lines, 7, 7, 0);
        EXPECT_TRUE(sameLines(lines, before)) << c.shape;
    }
}

// The line checks answer independently, without the order forbiddenMove() applies: a five does not
// hide the four crossing it, and a six is an overline but neither a five nor a four.
TEST_F(Forbidden, LineTestsReportTheShapesOfThePlacedStone) {
    const struct {
        const char* shape;
        std::vector<Cell> black;
        bool five;
        int fours, threes;
        bool overline;
    } cases[] = {
        {"two open threes", TWO_THREES, false, 0, 2, false},
        {"one three not real",
         {{7, 5}, {7, 6}, {5, 7}, {6, 7}, {4, 4}, {5, 4}, {6, 4}, {4, 8}, {5, 8}, {6, 8}},
         false,
         0,
         1,
         false},
        {"X.XXX.X", {{7, 3}, {7, 5}, {7, 6}, {7, 9}}, false, 2, 0, false},
        {"a four and a three", {{7, 4}, {7, 5}, {7, 6}, {5, 7}, {6, 7}}, false, 1, 1, false},
        {"five and a four",
         {{7, 3}, {7, 4}, {7, 5}, {7, 6}, {4, 7}, {5, 7}, {6, 7}},
         true,
         1,
         0,
         false},
        {"six", {{7, 3}, {7, 4}, {7, 5}, {7, 6}, {7, 8}}, false, 0, 0, true},
    };
    for (const auto& c : cases) {
        LineBoard lines = position(15, c.black, {});
        setLineStone(rules, lines, 7, 7, 1);
        const LineBoard before = lines;
        EXPECT_EQ(makesFiveAt(rules, lines, 7, 7), c.five) << c.shape;
        EXPECT_EQ(fourCountAt(rules, lines, 7, 7), c.fours) << c.shape;
        EXPECT_EQ(realThreeCountAt(rules, lines, 7, 7), c.threes) << c.shape;
        EXPECT_EQ(overlineAt(rules, lines, 7, 7), c.overline) << c.shape;
        EXPECT_TRUE(sameLines(lines, before)) << c.shape;
    }
}

TEST_F(Forbidden, FiveIfPlayedTriesTheStoneAndTakesItBack) {
    LineBoard lines = position(15, {{7, 3}, {7, 4}, {7, 5}, {7, 6}}, {});
    const LineBoard before = lines;
    // The four on columns 3 to 6 is completed at either end: 3 to 7 here, 2 to 6 with (7, 2).
    EXPECT_TRUE(fiveIfPlayed(rules, lines, 7, 7));
    EXPECT_TRUE(fiveIfPlayed(rules, lines, 7, 2));
    EXPECT_FALSE(fiveIfPlayed(rules, lines, 7, 3)); // already a stone: tested as it stands
    EXPECT_FALSE(fiveIfPlayed(rules, lines, 8, 7));
    EXPECT_TRUE(sameLines(lines, before));
    setLineStone(rules, lines, 7, 8, 1); // now (7, 7) would make six
    EXPECT_FALSE(fiveIfPlayed(rules, lines, 7, 7));
}

TEST_F(Forbidden, NoCallChangesTheLineBoard) {
    std::mt19937 random(20261222);
    int forbidden = 0;
    for (int round = 0; round < 60; ++round) {
        const int n = std::vector<int>{7, 11, 15, 15, 20}[round % 5];
        // Has to be set before position(), which passes rules on to setLineStone().
        rules.searchWindow.side = n;
        std::vector<Cell> black, white;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const unsigned draw = random() % 100;
                if (draw < 22)
                    black.push_back({i, j});
                else if (draw < 34)
                    white.push_back({i, j});
            }
        LineBoard lines = position(n, black, white);
        const LineBoard before = lines;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const ForbiddenKind kind = forbiddenMove(rules, lines, i, j);
                forbidden += kind != ALLOWED;
                // ASSERT ends the test at the first changed board, as later cells would be judged
                // on damaged lines.
                ASSERT_TRUE(sameLines(lines, before)) << "forbiddenMove " << i << "," << j;
                fiveIfPlayed(rules, lines, i, j);
                ASSERT_TRUE(sameLines(lines, before)) << "fiveIfPlayed " << i << "," << j;
                if (lineStone(lines, i, j) == 1) {
                    realThreeCountAt(rules, lines, i, j);
                    ASSERT_TRUE(sameLines(lines, before)) << "realThreeCountAt " << i << "," << j;
                } else if (lineStone(lines, i, j) == 0) {
                    // Judging an empty cell equals judging it with the stone placed.
                    setLineStone(rules, lines, i, j, 1);
                    EXPECT_EQ(forbiddenMove(rules, lines, i, j), kind) << i << "," << j;
                    setLineStone(rules, lines, i, j, 0);
                }
            }
    }
    EXPECT_GT(forbidden, 100); // the positions do exercise the forbidden shapes
}

// The test taken step by step: every line checked, every three's key cells
// judged, no copy shared between the checks.
ForbiddenKind plainForbidden(LineBoard& lines, int i, int j);

// Counts the real threes through the stone on (i, j), which must already be in place. A three is
// real if one of its key cells is a legal move that does not make five. Legality is asked of
// plainForbidden(), which may come back here with one more stone on the board.
int plainRealThrees(LineBoard& lines, int i, int j) {
    int threes = 0;
    for (int d = 0; d < LINE_DIRECTIONS; ++d) {
        BorderedLine line;
        const int answer = findOpenThree(rules, readCellLine(rules, lines, i, j, d, line), line);
        if (answer == 0) continue;
        // One key cell is in the low byte and another in the next; a value above 0xFFFF says that
        // the second one counts. So 0x10804 gives keys 4 and 8, and 0x0004 gives key 4 alone.
        const int keys[2] = {answer & 0xFF, (answer >> 8) & 0xFF};
        for (int k = 0; k < (answer > 0xFFFF ? 2 : 1); ++k) {
            int r, c;
            lineCell(rules, i, j, d, keys[k], r, c);
            // plainForbidden() returns ALLOWED for a five too, so a key cell that makes five has
            // to be ruled out separately.
            if (plainForbidden(lines, r, c) == ALLOWED && !fiveIfPlayed(rules, lines, r, c)) {
                ++threes;
                // One good key cell is enough; going on could count the same three twice.
                break;
            }
        }
    }
    return threes;
}

// The reference for forbiddenMove(). The first check that matches decides, so the recursion into
// key cells runs only when there is neither a five nor a double four.
ForbiddenKind plainForbidden(LineBoard& lines, int i, int j) {
    if (!rules.renjuRule || lineStone(lines, i, j) == -1) return ALLOWED;
    // Only a stone put down by this call is taken off at the end; enclosing calls rely on theirs
    // staying.
    const bool placed = lineStone(lines, i, j) == 0;
    if (placed) setLineStone(rules, lines, i, j, 1);
    ForbiddenKind kind = ALLOWED;
    if (makesFiveAt(rules, lines, i, j))
        kind = ALLOWED;
    else if (fourCountAt(rules, lines, i, j) >= 2)
        kind = FORBIDDEN_DOUBLE_FOUR;
    else if (plainRealThrees(lines, i, j) >= 2)
        kind = FORBIDDEN_DOUBLE_THREE;
    else if (overlineAt(rules, lines, i, j))
        kind = FORBIDDEN_OVERLINE;
    if (placed) setLineStone(rules, lines, i, j, 0);
    return kind;
}

TEST_F(Forbidden, AgreesWithTheStepByStepFormOnRandomPositions) {
    std::mt19937 random(5);
    int kinds[4] = {};
    for (int round = 0; round < 150; ++round) {
        // Odd rounds use side 15 and even rounds a side from 5 to 20, so windows that cut lines
        // short are met too.
        const int n = round % 2 ? 15 : 5 + int(random() % 16);
        rules.searchWindow.side = n;
        // Black stones crowded around one point, so that threes and fours meet.
        const int ci = int(random() % n), cj = int(random() % n);
        std::vector<Cell> black, white;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                // Within 3 cells of the point both ways, about 40 cells in 100 are black and 10
                // white; elsewhere 10 and 6.
                const int near = std::abs(i - ci) <= 3 && std::abs(j - cj) <= 3;
                const unsigned draw = random() % 100;
                if (draw < (near ? 40u : 10u))
                    black.push_back({i, j});
                else if (draw < (near ? 50u : 16u))
                    white.push_back({i, j});
            }
        LineBoard lines = position(n, black, white);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const ForbiddenKind expected = plainForbidden(lines, i, j);
                ++kinds[expected];
                ASSERT_EQ(forbiddenMove(rules, lines, i, j), expected)
                    << "round " << round << " n " << n << " cell " << i << "," << j;
                if (lineStone(lines, i, j) == 1) {
                    // The counts are compared as well, because three real threes instead of two
                    // would give the same verdict.
                    ASSERT_EQ(realThreeCountAt(rules, lines, i, j), plainRealThrees(lines, i, j))
                        << "round " << round << " cell " << i << "," << j;
                }
            }
    }
    for (int kind = 1; kind < 4; ++kind) EXPECT_GT(kinds[kind], 20) << kind; // all shapes met
}

} // namespace
