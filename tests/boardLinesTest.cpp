#include "AI/patterns/boardLines.h"

#include "protocol/settings.h"

#include <gtest/gtest.h>

#include <random>

namespace {

struct RuleCase {
    bool exact, renju;
};

// The direct reading must answer as classifyLine does on the line with the
// trial stone put in, for every empty cell, direction, colour and rule, on
// boards from sparse to crowded and windows from the smallest to the largest.
TEST(BoardLines, ClassifyEmptyCellMatchesClassifyLine) {
    std::mt19937 random(11);
    for (const RuleCase rule :
         {RuleCase{false, false}, RuleCase{true, false}, RuleCase{false, true}}) {
        exactFive = rule.exact;
        renjuRule = rule.renju;
        for (int side : {5, 9, 15, 20}) {
            searchWindow = SearchWindow{0, 0, side};
            for (int density : {10, 40, 70}) {
                Board board{};
                for (int i = 0; i < side; ++i)
                    for (int j = 0; j < side; ++j)
                        if (int(random() % 100) < density)
                            board.cells[boardIndex(i, j)] = random() % 2 ? 1 : -1;
                for (int i = 0; i < side; ++i) {
                    for (int j = 0; j < side; ++j) {
                        if (board.cells[boardIndex(i, j)] != 0) continue;
                        for (int d = 0; d < DIRECTIONS; ++d) {
                            int32_t codes[2];
                            classifyEmptyCell(board, i, j, d, codes);
                            BorderedLine line;
                            const int p = readBoardLine(board, i, j, d, line);
                            line[p + LINE_OFFSET] = 1;
                            ASSERT_EQ(codes[0], classifyLine(p, line))
                                << "side " << side << " cell " << i << "," << j << " d " << d;
                            line[p + LINE_OFFSET] = -1;
                            ASSERT_EQ(codes[1], classifyLine(p, line))
                                << "side " << side << " cell " << i << "," << j << " d " << d;
                        }
                    }
                }
            }
        }
    }
    exactFive = false;
    renjuRule = false;
}

// The direct reading of a stone must answer as classifyLine does on the
// copied line, per direction and merged over the four, for every cell (an
// empty cell gives 0), colour and rule, from sparse to crowded boards.
TEST(BoardLines, ClassifyStoneCellMatchesClassifyLine) {
    std::mt19937 random(12);
    for (const RuleCase rule :
         {RuleCase{false, false}, RuleCase{true, false}, RuleCase{false, true}}) {
        exactFive = rule.exact;
        renjuRule = rule.renju;
        for (int side : {5, 9, 15, 20}) {
            searchWindow = SearchWindow{0, 0, side};
            for (int density : {10, 40, 70, 95}) {
                Board board{};
                for (int i = 0; i < side; ++i)
                    for (int j = 0; j < side; ++j)
                        if (int(random() % 100) < density)
                            board.cells[boardIndex(i, j)] = random() % 2 ? 1 : -1;
                for (int i = 0; i < side; ++i) {
                    for (int j = 0; j < side; ++j) {
                        uint32_t word = 0;
                        for (int d = 0; d < DIRECTIONS; ++d) {
                            BorderedLine line;
                            const int p = readBoardLine(board, i, j, d, line);
                            const int code = classifyLine(p, line);
                            ASSERT_EQ(classifyStoneCell(board, i, j, d), code)
                                << "side " << side << " cell " << i << "," << j << " d " << d;
                            word = word << 4 | static_cast<uint32_t>(code);
                        }
                        ASSERT_EQ(classifyStoneLines(board, i, j), word)
                            << "side " << side << " cell " << i << "," << j;
                        // Rereading some lines of a stale word: the others keep its fields.
                        const int lines = int(random() % 16);
                        const uint32_t stale = uint32_t(random()) & 0xFFFF'FFFFu;
                        uint32_t expected = 0;
                        for (int d = 0; d < DIRECTIONS; ++d) {
                            const int shift = 4 * (DIRECTIONS - 1 - d);
                            const uint32_t field = 0xF000Fu << shift;
                            expected |= ((lines >> d & 1) ? word : stale) & field;
                        }
                        if (board.cells[boardIndex(i, j)] == 0) expected = 0;
                        ASSERT_EQ(reclassifyStoneLines(board, i, j, lines, stale), expected)
                            << "side " << side << " cell " << i << "," << j << " lines " << lines;
                    }
                }
            }
        }
    }
    exactFive = false;
    renjuRule = false;
}

} // namespace
