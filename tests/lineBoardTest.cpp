/*
 * Checks the store that keeps every board cell on four lines at once: along i, along j and on two
 * diagonals. emptyLines builds the starting state for a window of side n, setLineStone writes
 * stones into it, and readLine or readCellLine copies one line out with border cells around it.
 * The tests also set the shared rules.searchWindow.side, which has to equal the n given to
 * emptyLines, because the positions on the difference diagonals depend on it.
 */
#include "AI/rules/lineBoard.h"
#include "AI/board.h"
#include "tests/ruleSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int32_t UNUSED = -777; // marks elements that no line in use covers

// An empty window: every element UNUSED, then the positions in use set to 0
// or, on a diagonal off the window, LINE_BORDER.
LineBoard emptyLines(int n) {
    LineBoard lines;
    std::fill(std::begin(lines.values), std::end(lines.values), UNUSED);
    for (int line = 0; line < n; ++line)
        for (int k = 0; k < n; ++k) {
            lines.values[I_LINES + LINE_LENGTH * line + k] = 0;
            lines.values[J_LINES + LINE_LENGTH * line + k] = 0;
        }
    for (int line = 0; line < 2 * n - 1; ++line)
        for (int k = 0; k < n; ++k) {
            const int first = line - k; // both diagonal families: cell (line - k, ...)
            const int32_t value = first >= 0 && first < n ? 0 : LINE_BORDER;
            lines.values[SUM_DIAGONALS + LINE_LENGTH * line + k] = value;
            lines.values[DIFF_DIAGONALS + LINE_LENGTH * line + k] = value;
        }
    return lines;
}

class LineBoardTest : public ::testing::Test {
  protected:
    // The side lives in the global rules, so it would otherwise leak into tests outside this
    // fixture.
    void TearDown() override { rules.searchWindow.side = 15; }
};

TEST_F(LineBoardTest, SetLineStoneWritesExactlyTheFourElementsOfTheCell) {
    // The stride is 20 whatever n is. For n = 5 and cell (2, 3): 20 * 2 + 3 = 43, 400 + 20 * 3 + 2
    // = 462, 800 + 20 * 5 + 3 = 903, and 1580 + 20 * (2 - 3 + 4) + (4 - 3) = 1641.
    const struct {
        int n, i, j;
        int expected[4];
    } cases[] = {
        {15, 7, 7, {147, 547, 1087, 1867}},  {15, 0, 14, {14, 680, 1094, 1580}},
        {15, 14, 0, {280, 414, 1080, 2154}}, {20, 19, 0, {380, 419, 1180, 2359}},
        {20, 0, 19, {19, 780, 1199, 1580}},  {5, 2, 3, {43, 462, 903, 1641}},
    };
    for (const auto& c : cases) {
        rules.searchWindow.side = c.n;
        LineBoard lines = emptyLines(c.n);
        const LineBoard before = lines;
        setLineStone(rules, lines, c.i, c.j, -1);
        std::vector<int> changed;
        // Scans the whole array, UNUSED elements included, so a stray write outside the window's
        // lines shows too. Indices are collected in rising order, so each expected row must be
        // sorted.
        for (int e = 0; e < LINE_BOARD_SIZE; ++e)
            if (lines.values[e] != before.values[e]) {
                changed.push_back(e);
                EXPECT_EQ(lines.values[e], -1);
            }
        EXPECT_EQ(changed, std::vector<int>(c.expected, c.expected + 4))
            << c.n << " " << c.i << "," << c.j;
        EXPECT_EQ(lineStone(lines, c.i, c.j), -1);
        setLineStone(rules, lines, c.i, c.j, 0);
        EXPECT_TRUE(std::equal(std::begin(lines.values), std::end(lines.values), before.values));
    }
}

TEST_F(LineBoardTest, ReadCellLineShowsEveryCellOfTheFourLinesInOrder) {
    // Each cell gets its own value, so every position of every copied line
    // can be traced to the cell it must show.
    for (int n : {5, 15, 20}) {
        rules.searchWindow.side = n;
        LineBoard lines = emptyLines(n);
        // Yields 1 to 400 for sides up to 20, so no two cells share a value and none reads as
        // empty.
        auto code = [](int i, int j) { return 1 + 20 * i + j; };
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) setLineStone(rules, lines, i, j, code(i, j));
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                for (int d = 0; d < LINE_DIRECTIONS; ++d) {
                    BorderedLine line;
                    const int p = readCellLine(rules, lines, i, j, d, line);
                    ASSERT_EQ(line[p + LINE_OFFSET], code(i, j)) << n << " " << d;
                    for (int k = 0; k < n; ++k) {
                        const int r = d == 0   ? i
                                      : d == 1 ? k
                                      : d == 2 ? i + j - k
                                               : i - j + n - 1 - k;
                        const int c = d == 0 ? k : d == 1 ? j : d == 2 ? k : n - 1 - k;
                        // Only r needs a range check, since c stays within 0..n-1 for each
                        // direction. With n = 5, cell (2, 3) and d = 3, k = 1 gives (2, 3) itself,
                        // while k = 4 gives r = -1, a border.
                        const int32_t expected = r >= 0 && r < n ? code(r, c) : LINE_BORDER;
                        ASSERT_EQ(line[k + LINE_OFFSET], expected) << n << " " << d << " " << k;
                    }
                    // The framing: two border cells each side, and nothing unset beyond.
                    for (int e = 0; e < LINE_OFFSET; ++e) EXPECT_EQ(line[e], LINE_BORDER);
                    for (int e = n + LINE_OFFSET; e < LINE_CAPACITY; ++e)
                        EXPECT_EQ(line[e], LINE_BORDER);
                }
    }
}

TEST_F(LineBoardTest, ReadLineOfACornerDiagonalHoldsOneCell) {
    rules.searchWindow.side = 15;
    LineBoard lines = emptyLines(15);
    setLineStone(rules, lines, 0, 0, 1);
    BorderedLine line;
    readLine(rules, lines, SUM_DIAGONALS, 0, line);
    EXPECT_EQ(line[LINE_OFFSET], 1);
    for (int k = 1; k < 15; ++k) EXPECT_EQ(line[k + LINE_OFFSET], LINE_BORDER) << k;
    readLine(rules, lines, DIFF_DIAGONALS, 14, line); // i - j + N - 1 = 14: the main diagonal
    EXPECT_EQ(line[14 + LINE_OFFSET], 1);             // (0, 0) is at position N - 1 - j
    for (int k = 0; k < 14; ++k) EXPECT_EQ(line[k + LINE_OFFSET], 0) << k;
}

} // namespace
