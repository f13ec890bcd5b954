// Static evaluation of a search position from the line patterns of every
// stone, with the colours' totals kept up to date line by line from the cells
// that changed. Owns evaluationCache and lineMemo; the move request clears
// them, the alpha-beta search calls evaluate at leaves.
#pragma once
#include "AI/board.h"
#include "AI/patterns/boardLines.h"

#include <cstdint>

// The eight counters of a stone's patterns, in this order.
enum PatternCounter : int {
    FIVES,
    OPEN_FOURS,
    FOURS,
    OPEN_THREES,
    THREES,
    OPEN_TWOS,
    TWOS,
    OPEN_ONES,
    PATTERN_COUNTERS,
};

// A stone's patterns summed over its four lines, or a colour's totals.
struct PatternCounts {
    int32_t n[PATTERN_COUNTERS];
};

// Every stone of a pattern counts it, so a colour's sums are divided by the
// number of stones a pattern holds.
constexpr int32_t PATTERN_STONES[PATTERN_COUNTERS] = {5, 4, 4, 3, 3, 2, 2, 1};

// Score weights.
constexpr int NEIGHBOUR_WEIGHT = 2;
constexpr int LONE_STONE_SCORE = 5; // a stone with no neighbour away from the window's edge
constexpr int CROWDED_BLOCK = 6;    // from this many filled cells of the 3 x 3 block on
constexpr int CROWDED_OFFSET = 4;   // a crowded stone costs k - CROWDED_OFFSET
constexpr int DECISIVE_SCORE = 10000;
constexpr int FOUR_THREE_SCORE = 3000;
constexpr int DOUBLE_OPEN_THREE_THREAT = 500;
constexpr int OPEN_THREE_THREAT = 18;
constexpr int EVALUATION_BASE = -11;
// Own patterns earn these; the opponent's threes, twos and ones cost the second row.
constexpr int OWN_PATTERN_WEIGHTS[PATTERN_COUNTERS] = {0, 0, 27, 18, 11, 6, 1, 1};
constexpr int OTHER_PATTERN_WEIGHTS[PATTERN_COUNTERS] = {0, 0, 0, 0, 11, 6, 1, 1};

// Normalised counts of one colour and the flags read from them.
struct SideTotals {
    PatternCounts counts;
    bool doubleFour;
    bool doubleOpenThree;
    bool fourThree;
};

// Scratch of one evaluation: the position, the totals (cache colour first,
// then the opposite colour) and the unweighted neighbour sums of the stones of
// the cache colour (neighbour[0]) and of the opposite colour (neighbour[1]).
struct LineEval {
    const Board* board;
    SideTotals totals[2];
    int32_t neighbour[2];
};

// A colour's eight counters summed over its stones, four 16-bit lanes to a
// word: counter c in bits 16 * (c % 4) of lanes[c / 4]. A sum never reaches
// 2^16 (400 stones, four codes each, counts below 16), so adding and taking
// away whole words wraps only in bits that cancel out again.
struct PackedCounts {
    uint64_t lanes[2];
};
constexpr int PACKED_LANE_BITS = 16;

// The evaluation's own copies of the window's cells are bytes in rows of
// PADDED_STRIDE with a frame of WALL cells round the window: cell (i, j) is
// element (i + 1) * PADDED_STRIDE + j + 1, so that every cell's neighbours
// and the first cell past the window's edge exist.
constexpr int PADDED_STRIDE = BOARD_STRIDE + 2;
constexpr int PADDED_CELLS = PADDED_STRIDE * PADDED_STRIDE;
constexpr int8_t WALL = 2;
inline int paddedIndex(int i, int j) {
    return (i + 1) * PADDED_STRIDE + j + 1;
}

// The evaluation's numbering of the lines through (i, j), per direction:
// line ids i, j, i + j and i - j + BOARD_STRIDE - 1, position j, i, j and j.
constexpr int LINE_IDS = 2 * BOARD_STRIDE - 1;
inline void lineOfCell(int d, int i, int j, int& line, int& position) {
    line = d == 0 ? i : d == 1 ? j : d == 2 ? i + j : i - j + BOARD_STRIDE - 1;
    position = d == 1 ? i : j;
}

// One cell's change as the evaluation applied it, kept so that it can be
// taken back: the cell, its value before, and the sums and the four lines'
// counts before.
struct EvaluationChange {
    uint8_t i, j;
    int8_t before;
    int32_t neighbour[2];
    PackedCounts sums[2];
    PackedCounts lineSums[DIRECTIONS][2];
};

// The changes that led to the cached position, the latest on top; past the
// capacity the oldest are forgotten.
constexpr uint32_t UNDO_CAPACITY = 64;
static_assert((UNDO_CAPACITY & (UNDO_CAPACITY - 1)) == 0);
struct EvaluationUndo {
    uint32_t top;   // counts up; the latest change sits at (top - 1) % UNDO_CAPACITY
    uint32_t count; // changes that can be taken back, at most UNDO_CAPACITY
    EvaluationChange change[UNDO_CAPACITY];
};

// Everything the evaluation keeps between two calls of one move search; index
// 0 stands for the cache colour, 1 for the opposite colour. Describes the
// position of the previous call, which the evaluation reaches from the one
// before by changing one cell at a time. A colour's sums are kept per line:
// the codes of a line's stones along it depend on nothing but the line's
// masks.
struct EvaluationCache {
    // The window's cells as they were, as padded bytes, and WALL round it;
    // the spare byte at the end lets a 3 x 3 block be read four bytes a row.
    int8_t cells[PADDED_CELLS + 1];
    // Per padded cell, the cells of its 3 x 3 block other than itself that
    // lie outside the window or are occupied.
    uint8_t blockFilled[PADDED_CELLS + 1];
    int side; // the window side everything was set up for, 0 none
    // All ones for the columns of a row from the window's side on: columns
    // 0..15, then 16..19.
    int8_t outsideColumns[2][16];
    // Each line's stones as masks, bit k for line position k: by direction
    // and colour, lines and positions as lineOfCell numbers them.
    uint32_t lineStones[DIRECTIONS][2][LINE_IDS];
    // Each line's positions outside the window, as the same masks, and the
    // line's first and last window positions as the memo's keys hold them.
    uint32_t lineOutside[DIRECTIONS][LINE_IDS];
    uint64_t lineSpan[DIRECTIONS][LINE_IDS];
    // The counts of each line's stones along it, per colour.
    PackedCounts lineSums[DIRECTIONS][LINE_IDS][2];
    // Every line's lineSums added up: every stone's counts summed.
    PackedCounts sums[2];
    // Every stone's neighbour value summed, as neighbourScore counts it for
    // the stone's own colour.
    int32_t neighbour[2];
    EvaluationUndo undo;
};
extern thread_local constinit EvaluationCache evaluationCache;

// A memo of line counts by the line's contents: key bits 0-19 the stones of
// the cache colour, 20-39 those of the other colour, 40-49 the first and last
// window positions (five bits each), 50 exact five, 51 Renju, 52 a cache
// colour of +1. A key is never 0, so an empty slot matches nothing. Cleared
// with the caches; its contents never change a result, only how often a line
// is classified.
struct LineMemoEntry {
    uint64_t key;
    PackedCounts sums[2];
};
constexpr int LINE_MEMO_BITS = 13;
constexpr uint32_t LINE_MEMO_SLOTS = 1u << LINE_MEMO_BITS;
extern thread_local constinit LineMemoEntry lineMemo[LINE_MEMO_SLOTS];

// Zeroes evaluationCache and lineMemo; called before every move search.
void clearEvaluationCaches();

// Marks every window cell whose stone may see a cell that changed since the
// previous evaluation (the changed cells themselves included). A mark is
// non-zero: bit d for each line direction d along which a walk reached the
// cell, bit 4 for a cell that changed itself. The evaluation itself needs no
// marks: it rereads the four lines of each changed cell, which hold all of
// these stones.
void markChangedLines(const Board& board, uint8_t marked[BOARD_CELLS]);

// Brings evaluationCache up to date with eval.board and fills eval.totals
// and eval.neighbour for cacheColour (first) and -cacheColour. Changes of the
// previous calls that the Board has taken back are undone first, latest
// first; the cells still to change are then applied one by one, those holding
// a stone of placedColour (the stone just placed, 0 for none) last, so that
// they are the first to be undone.
void updatePatternTotals(LineEval& eval, int cacheColour, int placedColour = 0);

// The neighbour score of the position for `side`, not yet weighted.
int neighbourScore(const Board& board, int side);

// neighbourScore from the window's rows as masks (bit j for column j), side's
// stones in sideRows and the other colour's in otherRows.
int neighbourScoreOfRows(const uint32_t sideRows[], const uint32_t otherRows[]);

// Score of the position for `side`, the colour of the stone just placed.
// The cache colour is side when plyParity is 0 and -side when it is 1; it must
// stay the same for every call between two clears.
int evaluate(const Board& board, int side, int plyParity);
