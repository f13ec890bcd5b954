/*
 * Checks how fours are found, from a single line up to the whole position. Hand-written cases fix
 * the answers of the line scan, then of the four lines through one stone, then of all stones of
 * one colour, and also of the open-four test. Two random tests follow the same path: one compares
 * the stored lines with lines read straight from the board, the other compares the engine's
 * answers with a plain second version of the scan. Everything reads the shared rules, so the
 * window side has to be set before the lines are built, and the rule before they are scanned.
 */
#include "AI/threats/threatDetection.h"

#include "AI/patterns/boardLines.h"
#include "AI/rules/lineChecks.h"
#include "protocol/settings.h"
#include "tests/ruleSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

struct Stone {
    int i, j, colour;
};

class ThreatDetection : public ::testing::Test {
  protected:
    void SetUp() override {
        rules.searchWindow.side = 15;
        setRule(rules, FREESTYLE);
    }
    // A LineBoard of the given stones, built through the Board.
    LineBoard linesOf(const std::vector<Stone>& stones) {
        // Starts from an empty board. Each listed stone raises count without a look at the cell,
        // so a list must not name a cell twice.
        Board board{};
        for (const Stone& s : stones) {
            board.cells[boardIndex(s.i, s.j)] = s.colour;
            ++board.count;
        }
        LineBoard lines;
        buildLineBoard(rules, lines, board);
        return lines;
    }

    SavedSettings saved;
};

// '.' empty, 'X' +1, 'O' -1, '#' LINE_BORDER; the string's length is the window side.
BorderedLine lineOf(const std::string& text) {
    BorderedLine line;
    // Everything outside the text stays LINE_BORDER, so a look past either end finds neither an
    // empty cell nor a stone. Position 0 of the line lies at index LINE_OFFSET, which leaves room
    // for such looks on the left.
    line.fill(LINE_BORDER);
    for (size_t k = 0; k < text.size(); ++k) {
        const char ch = text[k];
        line[k + LINE_OFFSET] = ch == 'X' ? 1 : ch == 'O' ? -1 : ch == '#' ? LINE_BORDER : 0;
    }
    return line;
}

constexpr int single(int x) {
    return LINE_SINGLE + x;
}
// Packs two completion cells: the reported one in the low byte, the other in the byte above.
// twoCells(8, 3) is LINE_DOUBLE + 3 * 256 + 8; masking with 0xFF gives 8, the only cell that goes
// on into a threat code.
constexpr int twoCells(int reported, int second) {
    return LINE_DOUBLE + (second << 8) + reported;
}

// One scan of line from position p. The length of line also becomes the window side, so a
// 20-character line tests a larger window.
struct ScanCase {
    const char* line;
    int p;
    Rule rule;
    int expected;
};

// Several windows of five can contain the examined stone, and the lowest start that qualifies
// decides. In X.XXXX at 3, the window from 0 has four stones and a gap at 1, so free mode answers
// single(1). Exact mode rejects it because the stone at 5 would make six, rejects the window from
// 1 because of the stone at 0, and takes the window from 2 with its gap at 6.
const ScanCase SCAN_CASES[] = {
    {"...............", 3, FREESTYLE, 0}, // empty examined cell
    // Open four: free mode reports the right-hand cell, exact mode the left.
    {"....XXXX.......", 5, FREESTYLE, twoCells(8, 3)},
    {"....XXXX.......", 5, EXACT_FIVE, twoCells(3, 8)},
    {".XXXX..........", 2, FREESTYLE, twoCells(5, 0)},
    {".XXXX..........", 2, EXACT_FIVE, twoCells(0, 5)},
    {"..........XXXX.", 13, FREESTYLE, twoCells(14, 9)},
    {"..........XXXX.", 13, EXACT_FIVE, twoCells(9, 14)},
    // A four against either end of the line.
    {"XXXX...........", 1, FREESTYLE, single(4)},
    {"XXXX...........", 1, EXACT_FIVE, single(4)},
    {"...........XXXX", 14, FREESTYLE, single(10)},
    {"...........XXXX", 14, EXACT_FIVE, single(10)},
    {"OXXXX..........", 2, FREESTYLE, single(5)},
    // Filling 1 makes six: a four in free mode only; exact mode looks further right.
    {"X.XXXX.........", 3, FREESTYLE, single(1)},
    {"X.XXXX.........", 3, EXACT_FIVE, single(6)},
    {"X.XXXX.........", 3, RENJU, single(6)},
    {"O.OOOO.........", 3, RENJU, single(1)}, // -1 under Renju plays free
    // An open four whose far end would make six is a single four in exact mode.
    {"...XXXX.X......", 4, FREESTYLE, twoCells(7, 2)},
    {"...XXXX.X......", 4, EXACT_FIVE, single(2)},
    {".X.XXXX........", 6, FREESTYLE, twoCells(7, 2)},
    {".X.XXXX........", 6, EXACT_FIVE, single(7)},
    // o.ooo.o: only a stone of both fours sees two cells.
    {"...X.XXX.X.....", 3, FREESTYLE, single(4)},
    {"...X.XXX.X.....", 6, FREESTYLE, twoCells(8, 4)},
    {"...X.XXX.X.....", 6, EXACT_FIVE, twoCells(8, 4)},
    {"...X.XXX.X.....", 9, FREESTYLE, single(8)},
    // Exact-mode bounds 8, 7 and 6 hold whatever the window size (here 20).
    {"............X.XXX.X.", 15, FREESTYLE, twoCells(17, 13)},
    {"............X.XXX.X.", 15, EXACT_FIVE, single(13)},
    {"........X.XXX.X.....", 11, EXACT_FIVE, twoCells(13, 9)},
    {".......XX.XX.XX.....", 10, EXACT_FIVE, twoCells(12, 9)},
    {"........XX.XX.XX....", 11, EXACT_FIVE, single(10)},
    {"........XX.XX.XX....", 11, FREESTYLE, twoCells(13, 10)},
    {"......XXX.X.XXX.....", 10, EXACT_FIVE, twoCells(11, 9)},
    {".......XXX.X.XXX....", 11, EXACT_FIVE, single(10)},
    {".......XXX.X.XXX....", 11, FREESTYLE, twoCells(12, 10)},
    // XX.XX.XX examined at its first pair: one four only.
    {"...XX.XX.XX....", 4, FREESTYLE, single(5)},
    // Border cells never complete or count as a four.
    {"XXXX###########", 0, FREESTYLE, 0},
    {"###XXXX.#######", 4, FREESTYLE, single(7)},
};

TEST_F(ThreatDetection, ScanLineFourFollowsTheCaseTables) {
    for (const ScanCase& c : SCAN_CASES) {
        rules.searchWindow.side = static_cast<int>(std::strlen(c.line));
        setRule(rules, c.rule);
        EXPECT_EQ(scanLineFour(rules, lineOf(c.line), c.p), c.expected)
            << c.line << " at " << c.p << " rule " << c.rule;
    }
}

struct CellCase {
    const char* what;
    std::vector<Stone> stones;
    int i, j;   // the examined stone
    int ei, ej; // the completion cell expected
    int flag;   // THREAT_FOUR or THREAT_WIN
};

TEST_F(ThreatDetection, FourThreatAtNamesTheCompletionCellOnEveryLine) {
    // A line with two completion cells wins over the others wherever it comes; otherwise the
    // earliest line with a four gives the cell. Fours on two lines are THREAT_WIN even when each
    // has one cell, because one reply cannot fill both. At (7, 7) the cells are (7, 8) and (3,
    // 11), and the first is named; (6, 8) lies on the diagonal four alone.
    const CellCase cases[] = {
        {"iLines",
         {{3, 4, 1}, {3, 5, 1}, {3, 6, 1}, {3, 7, 1}, {3, 3, -1}},
         3,
         5,
         3,
         8,
         THREAT_FOUR},
        {"jLines",
         {{4, 2, 1}, {5, 2, 1}, {6, 2, 1}, {7, 2, 1}, {8, 2, -1}},
         6,
         2,
         3,
         2,
         THREAT_FOUR},
        {"sumDiagonals",
         {{7, 3, 1}, {6, 4, 1}, {5, 5, 1}, {4, 6, 1}, {8, 2, -1}},
         5,
         5,
         3,
         7,
         THREAT_FOUR},
        {"sumDiagonals beyond the middle",
         {{13, 7, 1}, {12, 8, 1}, {11, 9, 1}, {10, 10, 1}, {14, 6, -1}},
         12,
         8,
         9,
         11,
         THREAT_FOUR},
        {"diffDiagonals",
         {{2, 2, 1}, {3, 3, 1}, {4, 4, 1}, {5, 5, 1}, {1, 1, -1}},
         4,
         4,
         6,
         6,
         THREAT_FOUR},
        {"diffDiagonals off the middle",
         {{5, 2, -1}, {6, 3, -1}, {7, 4, -1}, {8, 5, -1}, {9, 6, 1}},
         7,
         4,
         4,
         1,
         THREAT_FOUR},
        {"open four reports the right-hand cell in free mode",
         {{3, 4, 1}, {3, 5, 1}, {3, 6, 1}, {3, 7, 1}},
         3,
         4,
         3,
         8,
         THREAT_WIN},
        {"fours on two lines: the iLines cell",
         {{7, 4, 1},
          {7, 5, 1},
          {7, 6, 1},
          {7, 7, 1},
          {7, 3, -1},
          {6, 8, 1},
          {5, 9, 1},
          {4, 10, 1},
          {8, 6, -1}},
         7,
         7,
         7,
         8,
         THREAT_WIN},
        {"the diagonal four alone",
         {{7, 4, 1},
          {7, 5, 1},
          {7, 6, 1},
          {7, 7, 1},
          {7, 3, -1},
          {6, 8, 1},
          {5, 9, 1},
          {4, 10, 1},
          {8, 6, -1}},
         6,
         8,
         3,
         11,
         THREAT_FOUR},
        {"two cells on a later line come before a single four",
         {{7, 4, 1}, {7, 5, 1}, {7, 6, 1}, {7, 7, 1}, {7, 3, -1}, {4, 4, 1}, {5, 5, 1}, {6, 6, 1}},
         7,
         7,
         3,
         3,
         THREAT_WIN},
    };
    for (const CellCase& c : cases) {
        const LineBoard lines = linesOf(c.stones);
        // A move number is j times the side plus i: the first case expects THREAT_FOUR + 8 * 15 +
        // 3, that is THREAT_FOUR + 123.
        EXPECT_EQ(fourThreatAt(rules, c.i, c.j, lines), c.flag + moveNumber(rules, c.ei, c.ej))
            << c.what;
    }
}

TEST_F(ThreatDetection, ExactModeReportsTheOtherEndOfAnOpenFour) {
    // The diagonal open four (4,4)..(7,7): left-hand cell in exact mode.
    const LineBoard lines = linesOf({{4, 4, 1}, {5, 5, 1}, {6, 6, 1}, {7, 7, 1}});
    // Positions on this diagonal run towards smaller i and j, so its right-hand end is (3, 3) and
    // its left-hand end (8, 8). The rule changes only which end is named, not the flag.
    EXPECT_EQ(fourThreatAt(rules, 5, 5, lines), THREAT_WIN + moveNumber(rules, 3, 3));
    setRule(rules, EXACT_FIVE);
    EXPECT_EQ(fourThreatAt(rules, 5, 5, lines), THREAT_WIN + moveNumber(rules, 8, 8));
}

TEST_F(ThreatDetection, NoFourGivesZero) {
    const LineBoard lines = linesOf({{0, 0, 1}, {7, 7, 1}, {7, 8, 1}, {7, 9, 1}, {8, 8, -1}});
    EXPECT_EQ(fourThreatAt(rules, 7, 8, lines), 0);
    EXPECT_EQ(fourThreatAt(rules, 0, 0, lines), 0); // corner: diagonals of length 1
    EXPECT_EQ(fourThreatAt(rules, 3, 3, lines), 0); // empty cell
    EXPECT_EQ(findFourThreats(rules, lines, 1), 0);
    EXPECT_EQ(findFourThreats(rules, lines, -1), 0);
}

TEST_F(ThreatDetection, FindFourThreatsCombinesTheFoursOfOneColour) {
    // Two fours completing at (7, 7): one threat.
    const LineBoard same = linesOf({{7, 3, -1},
                                    {7, 4, -1},
                                    {7, 5, -1},
                                    {7, 6, -1},
                                    {7, 2, 1},
                                    {3, 7, -1},
                                    {4, 7, -1},
                                    {5, 7, -1},
                                    {6, 7, -1},
                                    {2, 7, 1}});
    // Every stone sees one four with the same code, and equal codes merge, since a single block at
    // (7, 7) stops both.
    EXPECT_EQ(findFourThreats(rules, same, -1), THREAT_FOUR + moveNumber(rules, 7, 7));
    EXPECT_EQ(findFourThreats(rules, same, 1), 0);

    // Fours completing at two cells: the later four's code with THREAT_WIN added.
    const LineBoard two = linesOf({{2, 3, 1},
                                   {2, 4, 1},
                                   {2, 5, 1},
                                   {2, 6, 1},
                                   {2, 2, -1},
                                   {10, 8, 1},
                                   {10, 9, 1},
                                   {10, 10, 1},
                                   {10, 11, 1},
                                   {10, 7, -1}});
    // The first four completes at (2, 7), the second at (10, 12). THREAT_WIN comes on top of the
    // second code's THREAT_FOUR, so a caller has to compare with >= THREAT_WIN and not with
    // equality.
    EXPECT_EQ(findFourThreats(rules, two, 1), THREAT_WIN + THREAT_FOUR + moveNumber(rules, 10, 12));

    // An open four is returned as it is at its first stone, whatever was kept before.
    const LineBoard open = linesOf({{2, 3, 1},
                                    {2, 4, 1},
                                    {2, 5, 1},
                                    {2, 6, 1},
                                    {2, 2, -1},
                                    {5, 5, 1},
                                    {6, 5, 1},
                                    {7, 5, 1},
                                    {8, 5, 1}});
    EXPECT_EQ(findFourThreats(rules, open, 1), THREAT_WIN + moveNumber(rules, 9, 5));
}

TEST_F(ThreatDetection, OpenFourAtFollowsTheRule) {
    // .XXXX.X on line i = 7: the right end would make six.
    const std::vector<Stone> stones = {{7, 3, 1}, {7, 4, 1}, {7, 5, 1}, {7, 6, 1}, {7, 8, 1}};
    // Filling (7, 2) makes exactly five, filling (7, 7) joins the stone at (7, 8) into six. The
    // four is open only where six is good enough, and under RENJU that depends on the colour: not
    // for 1, but for -1.
    struct {
        Rule rule;
        int colour;
        bool open;
    } cases[] = {
        {FREESTYLE, 1, true}, {RENJU, 1, false}, {RENJU, -1, true}, {EXACT_FIVE, -1, false}};
    for (const auto& c : cases) {
        setRule(rules, c.rule);
        std::vector<Stone> coloured = stones;
        for (Stone& s : coloured) s.colour = c.colour;
        const LineBoard lines = linesOf(coloured);
        EXPECT_EQ(openFourAt(rules, 7, 4, lines), c.open)
            << "rule " << c.rule << " colour " << c.colour;
    }
    const LineBoard closed = linesOf({{7, 3, 1}, {7, 4, 1}, {7, 5, 1}, {7, 6, 1}, {7, 2, -1}});
    EXPECT_FALSE(openFourAt(rules, 7, 4, closed));
    const LineBoard diagonal = linesOf({{4, 10, 1}, {5, 9, 1}, {6, 8, 1}, {7, 7, 1}});
    EXPECT_TRUE(openFourAt(rules, 6, 8, diagonal));
}

TEST_F(ThreatDetection, BuildLineBoardMatchesTheBoardLinesEverywhere) {
    std::mt19937 random(7);
    for (int side : {5, 9, 15, 20}) {
        rules.searchWindow.side = side;
        Board board{};
        for (int i = 0; i < side; ++i)
            for (int j = 0; j < side; ++j) board.cells[boardIndex(i, j)] = int(random() % 3) - 1;
        LineBoard lines;
        std::memset(&lines, 0x55, sizeof lines); // every position in use must be written
        buildLineBoard(rules, lines, board);
        for (int i = 0; i < side; ++i) {
            for (int j = 0; j < side; ++j) {
                for (int d = 0; d < LINE_DIRECTIONS; ++d) {
                    BorderedLine fromBoard, fromLines;
                    // The same line is fetched in two ways. Both must agree on the cell's position
                    // and on every entry, the border on both sides included, because the scan
                    // looks past the ends of a line.
                    const int p = readBoardLine(rules, board, i, j, d, fromBoard);
                    ASSERT_EQ(readCellLine(rules, lines, i, j, d, fromLines), p);
                    for (int k = 0; k < side + 2 * LINE_OFFSET; ++k)
                        ASSERT_EQ(fromLines[k], fromBoard[k])
                            << "side " << side << " cell " << i << "," << j << " d " << d;
                }
            }
        }
    }
}

// The scan written from its case tables on a bordered copy of the line.
int plainScan(const BorderedLine& line, int p) {
    const int n = rules.searchWindow.side;
    const auto c = [&line](int k) { return line[k + LINE_OFFSET]; };
    const int v = c(p);
    if (v == 0) return 0;
    const bool exact = exactModeFor(rules, v);
    const auto own = [&](int k) { return c(k) == v; };
    // Starts of the windows of five that contain p and lie inside the line: for n = 15, p = 13
    // gives 9 and 10, and p = 1 gives 0 and 1.
    for (int s = std::max(p - 4, 0); s <= std::min(p, n - 5); ++s) {
        // g is the offset of the empty cell. With four own stones one cell is left, so g is then
        // unique; if it is still -1, that cell belongs to the opponent or the border.
        int count = 0, g = -1;
        for (int k = 0; k < 5; ++k) {
            count += own(s + k);
            if (c(s + k) == 0) g = k;
        }
        if (count != 4 || g < 0 || (exact && (own(s - 1) || own(s + 5)))) continue;
        // The offset of the gap tells which second four can share stones with this one. The order
        // inside the conditions matters: a cell further out is read only after the one before it
        // was found empty or own, so no read goes more than one cell past the end of the line.
        switch (g) {
        case 0:
            if (exact) return c(s + 5) == 0 && !own(s + 6) ? twoCells(s, s + 5) : single(s);
            return c(s + 5) == 0 ? twoCells(s + 5, s) : single(s);
        case 1:
            // X.XXX.X: both fours need s + 2 to s + 4, so only a stone there sees two cells. In
            // ...X.XXX.X, s is 3: p = 6 gives 8 and 4, p = 3 only 4. The fixed exact bounds 8, 7
            // and 6 equal n - 7, n - 8 and n - 9 for n = 15.
            return (exact ? s <= 8 : s <= n - 7) && c(s + 5) == 0 && own(s + 6) &&
                           !(exact && own(s + 7)) && p >= s + 2
                       ? twoCells(s + 5, s + 1)
                       : single(s + 1);
        case 2:
            // XX.XX.XX: the middle pair is shared. In exact mode s = 7 with p = 10 gives 12 and 9,
            // while the same shape from s = 8 passes the bound and gives only 10.
            return (exact ? s <= 7 : s <= n - 8) && c(s + 5) == 0 && own(s + 6) && own(s + 7) &&
                           !(exact && own(s + 8)) && p >= s + 3
                       ? twoCells(s + 5, s + 2)
                       : single(s + 2);
        case 3:
            // XXX.X.XXX: the stone at s + 4 is the only one in both fours, hence the test for
            // equality.
            return (exact ? s <= 6 : s <= n - 9) && c(s + 5) == 0 && own(s + 6) && own(s + 7) &&
                           own(s + 8) && !(exact && own(s + 9)) && p == s + 4
                       ? twoCells(s + 5, s + 3)
                       : single(s + 3);
        default:
            // In .X.XXXX at 6 under exact mode, the window from 2 was rejected for the stone at 1.
            // The window from 3 has its gap at 7, and cell 2 does not count as a second one
            // because filling it would make six.
            return c(s - 1) == 0 && !(exact && own(s - 2)) ? twoCells(s + 4, s - 1) : single(s + 4);
        }
    }
    return 0;
}

// fourThreatAt from plainScan and the cell mapping of each line.
int plainThreat(const LineBoard& lines, int i, int j) {
    int results[LINE_DIRECTIONS], cells[LINE_DIRECTIONS];
    for (int d = 0; d < LINE_DIRECTIONS; ++d) {
        BorderedLine line;
        // readCellLine fills line and returns the position in it; plainScan takes line by
        // reference and so reads the filled one.
        results[d] = plainScan(line, readCellLine(rules, lines, i, j, d, line));
        int ci, cj;
        lineCell(rules, i, j, d, results[d] & 0xFF, ci, cj);
        cells[d] = moveNumber(rules, ci, cj);
    }
    for (int d = 0; d < LINE_DIRECTIONS; ++d)
        if (results[d] >= LINE_DOUBLE) return THREAT_WIN + cells[d];
    // Lines through one stone meet only in that stone, so fours on two lines have different
    // completion cells. That makes two single fours a THREAT_WIN, named by the earlier line.
    int first = -1, count = 0;
    for (int d = 0; d < LINE_DIRECTIONS; ++d)
        if (results[d] != 0) count++, first = first < 0 ? d : first;
    if (count == 0) return 0;
    return (count == 1 ? THREAT_FOUR : THREAT_WIN) + cells[first];
}

// The engine reads the lines in place: whatever the LineBoard holds beyond
// the lines in use must not change an answer.
TEST_F(ThreatDetection, AgreesWithThePlainScanWhateverLiesBeyondTheLines) {
    std::mt19937 random(17);
    for (int trial = 0; trial < 400; ++trial) {
        setRule(rules, Rule(random() % 3));
        const int side = trial % 2 ? 15 : 5 + int(random() % 16);
        rules.searchWindow.side = side;
        Board board{};
        // Stones of each colour per ten cells: 2 leaves about six in ten empty, while 5 and 6
        // leave none, so that no four can be completed.
        const int density = 2 + int(random() % 5);
        for (int i = 0; i < side; ++i)
            for (int j = 0; j < side; ++j) {
                const int draw = int(random() % 10);
                board.cells[boardIndex(i, j)] = draw < density ? 1 : draw < 2 * density ? -1 : 0;
            }
        LineBoard lines;
        // Puts values that look like stones everywhere first. Whatever buildLineBoard does not
        // write keeps them, and a scan that reads too far would count them.
        for (int32_t& value : lines.values) value = int(random() % 3) - 1;
        buildLineBoard(rules, lines, board);
        // Works out the answer of findFourThreats for both colours in one pass: kept holds the
        // code of a single four, colourCode the answer so far, and decided closes a colour. The i
        // loop must stay outside, since the answer depends on which stone comes first.
        int kept[2] = {0, 0}, colourCode[2] = {0, 0};
        bool decided[2] = {false, false};
        for (int i = 0; i < side; ++i) {
            for (int j = 0; j < side; ++j) {
                const int expected = plainThreat(lines, i, j);
                ASSERT_EQ(fourThreatAt(rules, i, j, lines), expected)
                    << "trial " << trial << " side " << side << " cell " << i << "," << j;
                const int v = lineStone(lines, i, j);
                if (v == 0 || expected == 0) continue;
                const int plane = v > 0 ? 0 : 1;
                if (decided[plane]) continue;
                if (expected >= THREAT_WIN || (kept[plane] != 0 && kept[plane] != expected)) {
                    colourCode[plane] = expected + (expected >= THREAT_WIN ? 0 : THREAT_WIN);
                    decided[plane] = true;
                } else {
                    colourCode[plane] = kept[plane] = expected;
                }
            }
        }
        EXPECT_EQ(findFourThreats(rules, lines, 1), colourCode[0]) << "trial " << trial;
        EXPECT_EQ(findFourThreats(rules, lines, -1), colourCode[1]) << "trial " << trial;
    }
}

} // namespace
