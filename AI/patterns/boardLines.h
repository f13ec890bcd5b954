// The four lines through a window cell: copied from the Board into the
// bordered framing of the classifier (fallback chooser, open-three defence),
// or classified with the classifier's tables straight from the Board or from
// a packed copy of the window's lines that a caller keeps in step with its
// own snapshot of the Board (candidate scoring, evaluation). Owns no state.
#pragma once
#include "AI/board.h"
#include "AI/patterns/lineClassifier.h"

// Directions, in this order everywhere:
//   0 iLines        cells (i, k)                 cell at position j
//   1 jLines        cells (k, j)                 cell at position i
//   2 sumDiagonals  cells (i + j - k, k)         cell at position j
//   3 diffDiagonals cells (i - j + N - 1 - k, N - 1 - k)   cell at position N - 1 - j
constexpr int DIRECTIONS = 4;

// Position of window cell (i, j) on its line of direction d.
int linePosition(int i, int j, int d);

// Window coordinates of line position k on the line of direction d through (i, j);
// false when the position lies outside the window (a diagonal's border).
bool lineCell(int i, int j, int d, int k, int& ci, int& cj);

// Fills `line` with the line of direction d through (i, j) and returns the
// cell's position on it. The array's elements past the line's second border
// cell (position n + 1) are overwritten with scratch values.
int readBoardLine(const Board& board, int i, int j, int d, BorderedLine& line);

// The pattern codes that a +1 stone (codes[0]) and a -1 stone (codes[1]) on
// the empty cell (i, j) would get along direction d: classifyLine's answers
// for the line with the stone put in, read straight from the Board.
void classifyEmptyCell(const Board& board, int i, int j, int d, int32_t (&codes)[2]);

// classifyLine's answer for the stone at (i, j) along direction d, read
// straight from the Board; 0 when the cell holds no stone.
int32_t classifyStoneCell(const Board& board, int i, int j, int d);

// The four codes of classifyStoneCell for directions 0..3 merged into one
// word, direction 0 highest (ranks in bits 16-31, counts in bits 0-15).
uint32_t classifyStoneLines(const Board& board, int i, int j);

// `word` with the fields of the directions in `lines` (bit d for direction d)
// replaced by classifyStoneCell's codes, as if classifyStoneLines had been
// called; 0 when the cell holds no stone.
uint32_t reclassifyStoneLines(const Board& board, int i, int j, int lines, uint32_t word);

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
};
static_assert(2 * (PACKED_MARGIN + BOARD_STRIDE + PACKED_MARGIN) <= 64);

// Every window cell empty, for the current searchWindow.side.
void clearPackedLines(PackedLines& packed);

// Writes value (-1, 0 or +1) into the four lines through window cell (i, j).
void setPackedCell(PackedLines& packed, int i, int j, int32_t value);

// classifyEmptyCell's codes for cell (i, j) of the position `packed` holds, for
// each direction d in `directions` (bit d): black[d] for a +1 stone, white[d]
// for a -1 stone. The entries of the other directions are left as they are.
void classifyEmptyCellPacked(const PackedLines& packed, int i, int j, unsigned directions,
                             int32_t (&black)[DIRECTIONS], int32_t (&white)[DIRECTIONS]);

// classifyStoneLines and reclassifyStoneLines for a stone of `colour` (+1 or
// -1) on (i, j) of the position `packed` holds (whatever the cell holds there).
uint32_t classifyStoneLinesPacked(const PackedLines& packed, int i, int j, int colour);
uint32_t reclassifyStoneLinesPacked(const PackedLines& packed, int i, int j, int colour, int lines,
                                    uint32_t word);

// classifyStoneCell's code for a stone of `colour` on (i, j) along direction d,
// from masks of the line's stones: own holds the stones of `colour`, other
// those of the other colour, bit k for the cell of the line in column k (row
// k along direction 1). The window's edges are found from (i, j).
int32_t classifyLineMasks(int i, int j, int d, uint32_t own, uint32_t other, int colour);
