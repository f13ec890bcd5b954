// Static evaluation of a search position from the line patterns of every
// stone, with pattern counts cached per stone and updated incrementally.
// Owns the two stone caches and lastEvaluatedBoard; the move request clears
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
// then the opposite colour) and the window's rows as stone masks.
struct LineEval {
    const Board* board;
    SideTotals totals[2];
    // Window rows as masks, bit j for column j: stones of the cache colour in
    // rows[0], of the opposite colour in rows[1]; filled by updatePatternTotals.
    uint32_t rows[2][BOARD_STRIDE];
};

// stoneCounts[0] holds stones of the cache colour, stoneCounts[1] those of the
// opposite colour, indexed i * 20 + j; an entry means something only while its
// cell holds a stone of that array's colour.
extern PatternCounts stoneCounts[2][BOARD_CELLS];
// The merged four codes behind each stoneCounts entry, direction 0 highest,
// so that a stone reached along one line is read again along that line only.
extern uint32_t stoneWords[2][BOARD_CELLS];
// The window's cells as they were at the end of the previous evaluation.
extern int32_t lastEvaluatedBoard[BOARD_CELLS];

// Zeroes both caches and lastEvaluatedBoard; called before every move search.
void clearEvaluationCaches();

// Marks every window cell whose stone may see a cell that changed since the
// previous evaluation (the changed cells themselves included). A mark is
// non-zero: bit d for each line direction d along which a walk reached the
// cell, bit 4 for a cell that changed itself.
void markChangedLines(const Board& board, uint8_t marked[BOARD_CELLS]);

// Brings the caches and lastEvaluatedBoard up to date with eval.board and
// fills eval.totals for cacheColour (first) and -cacheColour.
void updatePatternTotals(LineEval& eval, int cacheColour);

// The neighbour score of the position for `side`, not yet weighted.
int neighbourScore(const Board& board, int side);

// neighbourScore from the window's rows as masks (bit j for column j), side's
// stones in sideRows and the other colour's in otherRows.
int neighbourScoreOfRows(const uint32_t sideRows[], const uint32_t otherRows[]);

// Score of the position for `side`, the colour of the stone just placed.
// The cache colour is side when plyParity is 0 and -side when it is 1; it must
// stay the same for every call between two clears.
int evaluate(const Board& board, int side, int plyParity);
