// The four lines through a window cell: copied from the Board into the
// bordered framing of the classifier (fallback chooser, open-three defence),
// or classified with the classifier's tables straight from the Board, from a
// packed copy of the window's lines that a caller keeps in step with its own
// snapshot of the Board, or from a caller's masks of a line's stones
// (candidate scoring, evaluation). Every form gives classifyLine's codes.
// Owns no state.
#pragma once
#include "AI/board.h"
#include "AI/patterns/lineClassifier.h"
#include "AI/patterns/patternTable.h"

#include <array>

// Directions, in this order everywhere:
//   0 iLines        cells (i, k)                 cell at position j
//   1 jLines        cells (k, j)                 cell at position i
//   2 sumDiagonals  cells (i + j - k, k)         cell at position j
//   3 diffDiagonals cells (i - j + N - 1 - k, N - 1 - k)   cell at position N - 1 - j
constexpr int DIRECTIONS = 4;

// Position of window cell (i, j) on its line of direction d.
int linePosition(const Rules& rules, int i, int j, int d);

// Window coordinates of line position k on the line of direction d through (i, j);
// false when the position lies outside the window (a diagonal's border).
bool lineCell(const Rules& rules, int i, int j, int d, int k, int& ci, int& cj);

// Fills `line` with the line of direction d through (i, j) and returns the
// cell's position on it. The array's elements past the line's second border
// cell (position n + 1) are overwritten with scratch values.
int readBoardLine(const Rules& rules, const Board& board, int i, int j, int d, BorderedLine& line);

// The pattern codes that a +1 stone (codes[0]) and a -1 stone (codes[1]) on
// the empty cell (i, j) would get along direction d: classifyLine's answers
// for the line with the stone put in, read straight from the Board.
void classifyEmptyCell(const Rules& rules, const Board& board, int i, int j, int d,
                       int32_t (&codes)[2]);

// classifyLine's answer for the stone at (i, j) along direction d, read
// straight from the Board; 0 when the cell holds no stone.
int32_t classifyStoneCell(const Rules& rules, const Board& board, int i, int j, int d);

// The four codes of classifyStoneCell for directions 0..3 merged into one
// word, direction 0 highest (ranks in bits 16-31, counts in bits 0-15).
uint32_t classifyStoneLines(const Rules& rules, const Board& board, int i, int j);

// `word` with the fields of the directions in `lines` (bit d for direction d)
// replaced by classifyStoneCell's codes, as if classifyStoneLines had been
// called; 0 when the cell holds no stone.
uint32_t reclassifyStoneLines(const Rules& rules, const Board& board, int i, int j, int lines,
                              uint32_t word);

// The window's lines at 2 bits a cell, for callers that classify many cells
// per position. words[d][L] is line L of direction d (numbered as in the
// LineBoard: i, j, i + j and i - j + N - 1 for directions 0..3); line
// position k is the digit (2 bits) at PACKED_MARGIN + k, holding the cell's
// value plus one (0 a -1 stone, 1 empty, 2 a +1 stone) or PACKED_BEYOND for a
// position outside the window; the PACKED_MARGIN digits below position 0 and
// every digit above position N - 1 hold PACKED_BEYOND too.
constexpr int PACKED_MARGIN = 5; // the classifier's reach
constexpr int PACKED_BEYOND = 3;
constexpr int PACKED_LINES = 2 * BOARD_STRIDE - 1;
struct PackedLines {
    uint64_t words[DIRECTIONS][PACKED_LINES];
    int side; // the window side the words were laid out for
};
static_assert(2 * (PACKED_MARGIN + BOARD_STRIDE + PACKED_MARGIN) <= 64);

// Every window cell empty, for a window of side rules.searchWindow.side.
void clearPackedLines(const Rules& rules, PackedLines& packed);

// The window's cells of `cells` (a Board's cells, or a copy of them) packed
// for rules.searchWindow.side; for a caller whose PackedLines no longer
// has the current side (packed.side).
void packCells(const Rules& rules, PackedLines& packed, const int32_t (&cells)[BOARD_CELLS]);

// Writes value (-1, 0 or +1) into the four lines through window cell (i, j).
void setPackedCell(const Rules& rules, PackedLines& packed, int i, int j, int32_t value);

// classifyEmptyCell's codes for cell (i, j) of the position `packed` holds, for
// each direction d in `directions` (bit d): codes[0][d] for a +1 stone,
// codes[1][d] for a -1 stone. The entries of the other directions are left as
// they are. (One output array keeps the arguments in registers.)
void classifyEmptyCellPacked(const Rules& rules, const PackedLines& packed, int i, int j,
                             unsigned directions, int32_t (&codes)[2][DIRECTIONS]);

// One side of a line as masks of its five cells, the line's own stones in
// bits 0-4 and its blocked cells in bits 5-9: on the upper side (towards
// larger positions) the nearest cell in bit 0, on the lower side in bit 4.
// LINE_MASK_TERMS[upper][side] is the side's scan placed for scanIndex (the
// upper side as the right one; the tables are mirror-symmetric).
constexpr int MASK_SIDE_CODES = 1 << (2 * PATTERN_SIDE_MAX);
inline constexpr auto LINE_MASK_TERMS = [] {
    std::array<std::array<uint16_t, MASK_SIDE_CODES>, 2> terms{};
    for (int code = 0; code < MASK_SIDE_CODES; ++code) {
        for (int upper = 0; upper < 2; ++upper) {
            int c = 0, bits = 0;
            for (; c < PATTERN_SIDE_MAX; ++c) {
                const int bit = upper ? c : PATTERN_SIDE_MAX - 1 - c;
                if (code >> (PATTERN_SIDE_MAX + bit) & 1) break; // blocked
                const int own = code >> bit & 1;
                bits = upper ? bits << 1 | own : bits | own << c;
            }
            const int scan = 1 << c | bits;
            terms[upper][code] = uint16_t(upper ? scanIndex(0, scan) : scanIndex(scan, 0));
        }
    }
    return terms;
}();

// The scan-indexed table a stone of `colour` reads under the current rule:
// under Renju only the first player's overlines fail to win.
inline int ruleTable(const Rules& rules, int colour) {
    return int(rules.exactFive) | (int(rules.renjuRule) & int(colour == 1));
}

// classifyLine's code for a stone of `colour` (+1 or -1) at position p of a
// line given as masks, bit k for position k: `own` the stones of `colour`,
// `blocked` the positions that are neither own nor empty (the other colour's
// stones and the positions outside the window). Bit p itself is not read, and
// positions below 0 or from BOARD_STRIDE on count as blocked. Inline, so that
// a caller's loop keeps the table base and the rule's table in registers.
inline int32_t classifyLineMasks(const Rules& rules, uint32_t own, uint32_t blocked, int p,
                                 int colour) {
    constexpr int side = PATTERN_SIDE_MAX, cells = (1 << PATTERN_SIDE_MAX) - 1;
    // Moved up by five, so that the lower side never shifts below bit 0.
    const uint64_t ownBits = uint64_t(own) << side;
    const uint64_t blockedBits =
        (uint64_t(blocked) << side) | cells | ~uint64_t{0} << (side + BOARD_STRIDE);
    const int upper = (int(ownBits >> (p + side + 1)) & cells) |
                      (int(blockedBits >> (p + side + 1)) & cells) << side;
    const int lower = (int(ownBits >> p) & cells) | (int(blockedBits >> p) & cells) << side;
    return scanCodes[ruleTable(rules, colour)]
                    [LINE_MASK_TERMS[1][upper] + LINE_MASK_TERMS[0][lower]];
}
