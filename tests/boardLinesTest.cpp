#include "AI/patterns/boardLines.h"

#include "protocol/settings.h"
#include "tests/ruleSettings.h"

#include <gtest/gtest.h>

#include <cstring>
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
        rules.exactFive = rule.exact;
        rules.renjuRule = rule.renju;
        for (int side : {5, 9, 15, 20}) {
            rules.searchWindow = SearchWindow{0, 0, side};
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
                            classifyEmptyCell(rules, board, i, j, d, codes);
                            BorderedLine line;
                            const int p = readBoardLine(rules, board, i, j, d, line);
                            line[p + LINE_OFFSET] = 1;
                            ASSERT_EQ(codes[0], classifyLine(rules, p, line))
                                << "side " << side << " cell " << i << "," << j << " d " << d;
                            line[p + LINE_OFFSET] = -1;
                            ASSERT_EQ(codes[1], classifyLine(rules, p, line))
                                << "side " << side << " cell " << i << "," << j << " d " << d;
                        }
                    }
                }
            }
        }
    }
    rules.exactFive = false;
    rules.renjuRule = false;
}

// The direct reading of a stone must answer as classifyLine does on the
// copied line, per direction and merged over the four, for every cell (an
// empty cell gives 0), colour and rule, from sparse to crowded boards.
TEST(BoardLines, ClassifyStoneCellMatchesClassifyLine) {
    std::mt19937 random(12);
    for (const RuleCase rule :
         {RuleCase{false, false}, RuleCase{true, false}, RuleCase{false, true}}) {
        rules.exactFive = rule.exact;
        rules.renjuRule = rule.renju;
        for (int side : {5, 9, 15, 20}) {
            rules.searchWindow = SearchWindow{0, 0, side};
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
                            const int p = readBoardLine(rules, board, i, j, d, line);
                            const int code = classifyLine(rules, p, line);
                            ASSERT_EQ(classifyStoneCell(rules, board, i, j, d), code)
                                << "side " << side << " cell " << i << "," << j << " d " << d;
                            word = word << 4 | static_cast<uint32_t>(code);
                        }
                        ASSERT_EQ(classifyStoneLines(rules, board, i, j), word)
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
                        ASSERT_EQ(reclassifyStoneLines(rules, board, i, j, lines, stale), expected)
                            << "side " << side << " cell " << i << "," << j << " lines " << lines;
                    }
                }
            }
        }
    }
    rules.exactFive = false;
    rules.renjuRule = false;
}

// A random board of the given density, with its packed lines brought there
// through changes: stones put on every cell first, some taken off again, so
// that setPackedCell is seen overwriting every kind of digit.
Board randomPackedBoard(std::mt19937& random, int side, int density, PackedLines& packed) {
    Board board{};
    clearPackedLines(rules, packed);
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j) setPackedCell(rules, packed, i, j, random() % 2 ? 1 : -1);
    for (int i = 0; i < side; ++i) {
        for (int j = 0; j < side; ++j) {
            const int32_t v = int(random() % 100) < density ? (random() % 2 ? 1 : -1) : 0;
            board.cells[boardIndex(i, j)] = v;
            setPackedCell(rules, packed, i, j, v);
        }
    }
    return board;
}

// The packed reading must answer as classifyLine does on the line read by
// readBoardLine, for every cell (whatever it holds) and direction, colour and
// rule, and leave the directions outside its mask alone.
TEST(BoardLines, PackedReadingMatchesClassifyLine) {
    std::mt19937 random(13);
    for (const RuleCase rule :
         {RuleCase{false, false}, RuleCase{true, false}, RuleCase{false, true}}) {
        rules.exactFive = rule.exact;
        rules.renjuRule = rule.renju;
        for (int side : {5, 6, 11, 15, 19, 20}) {
            rules.searchWindow = SearchWindow{0, 0, side};
            for (int density : {0, 10, 40, 70, 95}) {
                PackedLines packed;
                Board board = randomPackedBoard(random, side, density, packed);
                // Packing the cells at once gives the same words.
                PackedLines whole;
                packCells(rules, whole, board.cells);
                ASSERT_EQ(std::memcmp(whole.words, packed.words, sizeof whole.words), 0)
                    << "side " << side;
                ASSERT_EQ(whole.side, side);
                for (int i = 0; i < side; ++i) {
                    for (int j = 0; j < side; ++j) {
                        const unsigned mask = unsigned(random() % 16);
                        int32_t codes[2][DIRECTIONS] = {{-1, -1, -1, -1}, {-2, -2, -2, -2}};
                        const int32_t(&black)[DIRECTIONS] = codes[0];
                        const int32_t(&white)[DIRECTIONS] = codes[1];
                        classifyEmptyCellPacked(rules, packed, i, j, mask, codes);
                        for (int d = 0; d < DIRECTIONS; ++d) {
                            const bool read = mask >> d & 1;
                            BorderedLine line;
                            const int p = readBoardLine(rules, board, i, j, d, line);
                            line[p + LINE_OFFSET] = 1;
                            ASSERT_EQ(black[d], read ? classifyLine(rules, p, line) : -1)
                                << "side " << side << " cell " << i << "," << j << " d " << d;
                            line[p + LINE_OFFSET] = -1;
                            ASSERT_EQ(white[d], read ? classifyLine(rules, p, line) : -2)
                                << "side " << side << " cell " << i << "," << j << " d " << d;
                        }
                    }
                }
            }
        }
    }
    rules.exactFive = false;
    rules.renjuRule = false;
}

// The mask reading must answer as classifyStoneCell does, for every stone,
// direction and rule, with the line's positions at any offset in the masks
// and every other position blocked.
TEST(BoardLines, MaskReadingMatchesClassifyStoneCell) {
    std::mt19937 random(14);
    for (const RuleCase rule :
         {RuleCase{false, false}, RuleCase{true, false}, RuleCase{false, true}}) {
        rules.exactFive = rule.exact;
        rules.renjuRule = rule.renju;
        for (int side : {5, 7, 13, 15, 20}) {
            rules.searchWindow = SearchWindow{0, 0, side};
            for (int density : {10, 40, 70, 95}) {
                Board board{};
                for (int i = 0; i < side; ++i)
                    for (int j = 0; j < side; ++j)
                        if (int(random() % 100) < density)
                            board.cells[boardIndex(i, j)] = random() % 2 ? 1 : -1;
                for (int i = 0; i < side; ++i) {
                    for (int j = 0; j < side; ++j) {
                        const int32_t v = board.cells[boardIndex(i, j)];
                        if (v == 0) continue;
                        for (int d = 0; d < DIRECTIONS; ++d) {
                            const int offset = int(random() % (BOARD_STRIDE - side + 1));
                            uint32_t own = 0, blocked = ~0u;
                            for (int k = 0; k < side; ++k) {
                                int ci, cj;
                                if (!lineCell(rules, i, j, d, k, ci, cj)) continue;
                                const int32_t c = board.cells[boardIndex(ci, cj)];
                                own |= uint32_t(c == v) << (k + offset);
                                if (c != -v) blocked &= ~(1u << (k + offset));
                            }
                            // The stone's own bit is not read: leave it clear or set at random.
                            const int p = linePosition(rules, i, j, d) + offset;
                            if (random() % 2) own ^= 1u << p;
                            const int32_t code = classifyStoneCell(rules, board, i, j, d);
                            ASSERT_EQ(classifyLineMasks(rules, own, blocked, p, v), code)
                                << "side " << side << " cell " << i << "," << j << " d " << d;
                        }
                    }
                }
            }
        }
    }
    rules.exactFive = false;
    rules.renjuRule = false;
}

} // namespace
