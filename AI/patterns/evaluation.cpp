#include "AI/patterns/evaluation.h"

#include "AI/patterns/patternTable.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

PatternCounts stoneCounts[2][BOARD_CELLS];
uint32_t stoneWords[2][BOARD_CELLS];
int32_t lastEvaluatedBoard[BOARD_CELLS];

namespace {

// The counter each rank adds to; ONE, OVERLINE, NONE and the unused ranks go
// to the spare slot PATTERN_COUNTERS, which is thrown away.
constexpr int SPARE = PATTERN_COUNTERS;
constexpr int RANK_COUNTER[16] = {
    SPARE,       // NONE
    SPARE,       // ONE
    OPEN_ONES,   // OPEN_ONE
    TWOS,        // TWO
    OPEN_TWOS,   // OPEN_TWO
    THREES,      // THREE
    OPEN_THREES, // OPEN_THREE
    FOURS,       // FOUR: adds its count, 2 for two fives on one line
    OPEN_FOURS,  // OPEN_FOUR
    SPARE,       // 9, never produced
    FIVES,       // FIVE
    SPARE,       // 11, never produced
    SPARE,       // OVERLINE
    SPARE,       SPARE, SPARE,
};

// The eight walking directions: both ways along rows, columns and the two diagonals.
constexpr int WALK_DI[8] = {0, 0, 1, -1, -1, 1, 1, -1};
constexpr int WALK_DJ[8] = {1, -1, 0, 0, 1, -1, 1, -1};
// The line direction (bit of a mark) each walk follows.
constexpr int WALK_LINE[8] = {0, 0, 1, 1, 2, 2, 3, 3};
// Mark bits: one per line direction that reached the cell, and CHANGED_MARK
// for a cell that changed itself.
constexpr uint8_t CHANGED_MARK = 1 << DIRECTIONS;

// The counts of a merged word of four codes: ranks in bits 16-31 and counts
// in bits 0-15.
void countsOfWord(uint32_t word, PatternCounts& out) {
    int32_t sums[PATTERN_COUNTERS + 1] = {};
    for (int k = 0; k < 16; k += 4)
        sums[RANK_COUNTER[(word >> (16 + k)) & 0xF]] += static_cast<int32_t>((word >> k) & 0xF);
    std::memcpy(out.n, sums, sizeof out.n);
}

// Brings the stone at (i, j) up to date: every line when it is new, else only
// the lines in `lines` (bit d for direction d); the others cannot have changed.
void classifyStone(const Board& board, int i, int j, int lines, bool isNew, uint32_t& word,
                   PatternCounts& out) {
    word = isNew ? classifyStoneLines(board, i, j)
                 : reclassifyStoneLines(board, i, j, lines & ((1 << DIRECTIONS) - 1), word);
    countsOfWord(word, out);
}

void addCounts(PatternCounts& total, const PatternCounts& stone) {
    for (int c = 0; c < PATTERN_COUNTERS; ++c) total.n[c] += stone.n[c];
}

void normalise(SideTotals& t) {
    for (int c = 0; c < PATTERN_COUNTERS; ++c) t.counts.n[c] /= PATTERN_STONES[c];
    t.doubleFour = t.counts.n[FOURS] >= 2;
    t.doubleOpenThree = t.counts.n[OPEN_THREES] >= 2;
    // A bitwise test on purpose: one four with two open threes does not set it.
    t.fourThree = (t.counts.n[OPEN_THREES] & t.counts.n[FOURS]) != 0;
}

// Cells from (i, j) to the window's edge, (i, j) excluded, going by (di, dj).
int cellsToEdge(int i, int j, int di, int dj, int n) {
    const int byRow = di > 0 ? n - 1 - i : di < 0 ? i : n;
    const int byColumn = dj > 0 ? n - 1 - j : dj < 0 ? j : n;
    return byRow < byColumn ? byRow : byColumn;
}

// The stones of colour and of -colour in one window row as masks, bit j for
// column j. All BOARD_STRIDE cells are read and the columns from the window's
// side on are masked off.
inline void rowMasks(const int32_t* row, int colour, uint32_t& ownBits, uint32_t& otherBits) {
    uint32_t plus = 0, minus = 0;
#ifdef __SSE2__
    // Cells are -1, 0 or +1, so packing them to bytes with saturation keeps
    // them; one compare per colour then gives sixteen columns at a time.
    const auto load = [row](int j) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j));
    };
    const __m128i low =
        _mm_packs_epi16(_mm_packs_epi32(load(0), load(4)), _mm_packs_epi32(load(8), load(12)));
    const __m128i high = _mm_packs_epi16(_mm_packs_epi32(load(16), load(16)), _mm_setzero_si128());
    const __m128i one = _mm_set1_epi8(1), minusOne = _mm_set1_epi8(-1);
    plus = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(low, one))) |
           uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(high, one)) & 0xF) << 16;
    minus = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(low, minusOne))) |
            uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(high, minusOne)) & 0xF) << 16;
#else
    for (int j = 0; j < BOARD_STRIDE; ++j) {
        plus |= uint32_t(row[j] == 1) << j;
        minus |= uint32_t(row[j] == -1) << j;
    }
#endif
    const uint32_t window = (1u << searchWindow.side) - 1;
    ownBits = (colour == 1 ? plus : minus) & window;
    otherBits = (colour == 1 ? minus : plus) & window;
}

// The neighbour value of a stone of colour side, per 3 x 3 block: the
// block's filled cells per column as a low bit plane (bits 0-2) and a high
// one (bits 3-5), k the sum of the six bits weighted 1 and 2.
constexpr auto blockValues() {
    std::array<int8_t, 64> values{};
    for (int planes = 0; planes < 64; ++planes) {
        const int k =
            std::popcount(unsigned(planes & 7)) + 2 * std::popcount(unsigned(planes >> 3));
        values[planes] = int8_t(k == 1               ? -LONE_STONE_SCORE
                                : k >= CROWDED_BLOCK ? CROWDED_OFFSET - k
                                                     : 0);
    }
    return values;
}
constexpr auto BLOCK_VALUES = blockValues();

// The window columns in which two rows differ, bit j for column j.
inline uint32_t changedColumns(const int32_t* row, const int32_t* last) {
    uint32_t same = 0;
#ifdef __SSE2__
    const auto equal = [row, last](int j) {
        return _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j)),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(last + j)));
    };
    // Equal lanes are all ones, so packing keeps them all ones.
    const __m128i low =
        _mm_packs_epi16(_mm_packs_epi32(equal(0), equal(4)), _mm_packs_epi32(equal(8), equal(12)));
    const __m128i high =
        _mm_packs_epi16(_mm_packs_epi32(equal(16), equal(16)), _mm_setzero_si128());
    same = uint32_t(_mm_movemask_epi8(low)) | uint32_t(_mm_movemask_epi8(high) & 0xF) << 16;
#else
    for (int j = 0; j < BOARD_STRIDE; ++j) same |= uint32_t(row[j] == last[j]) << j;
#endif
    return ~same & ((1u << searchWindow.side) - 1);
}

} // namespace

void clearEvaluationCaches() {
    std::memset(stoneCounts, 0, sizeof stoneCounts);
    std::memset(stoneWords, 0, sizeof stoneWords);
    std::memset(lastEvaluatedBoard, 0, sizeof lastEvaluatedBoard);
}

namespace {

// markChangedLines with every walk cut after maxWalk cells; returns the rows
// holding a changed cell as a mask, bit i for row i.
uint32_t markChanges(const Board& board, uint8_t marked[BOARD_CELLS], int maxWalk) {
    const int n = searchWindow.side;
    const int32_t* cells = board.cells;
    uint32_t changedRows = 0;
    std::memset(marked, 0, BOARD_CELLS);
    for (int i = 0; i < n; ++i) {
        const int rowStart = boardIndex(i, 0);
        const uint32_t changed = changedColumns(cells + rowStart, lastEvaluatedBoard + rowStart);
        if (changed == 0) continue;
        changedRows |= 1u << i;
        for (uint32_t left = changed; left != 0; left &= left - 1) {
            const int j = std::countr_zero(left);
            const int idx = rowStart + j;
            marked[idx] |= CHANGED_MARK;
            for (int w = 0; w < 8; ++w) {
                const uint8_t mark = uint8_t(1 << WALK_LINE[w]);
                const int step = WALK_DI[w] * BOARD_STRIDE + WALK_DJ[w];
                const int length = std::min(cellsToEdge(i, j, WALK_DI[w], WALK_DJ[w], n), maxWalk);
                // The changed cell's own stone does not set the colour: an
                // opponent stone right beside it sees the change too.
                int32_t colour = 0;
                int at = idx;
                for (int k = 0; k < length; ++k) {
                    at += step;
                    const int32_t v = cells[at];
                    if (v != 0) {
                        if (colour == 0)
                            colour = v;
                        else if (v != colour)
                            break;
                    }
                    marked[at] |= mark;
                }
            }
        }
    }
    return changedRows;
}

} // namespace

void markChangedLines(const Board& board, uint8_t marked[BOARD_CELLS]) {
    markChanges(board, marked, BOARD_STRIDE);
}

void updatePatternTotals(LineEval& eval, int cacheColour) {
    const int n = searchWindow.side;
    const int32_t* cells = eval.board->cells;
    // A stone's codes read at most PATTERN_SIDE_MAX cells each way and stop
    // at a stone of the other colour, so walks of that length still mark every
    // stone whose codes can have changed: the entries come out the same.
    uint8_t marked[BOARD_CELLS];
    const uint32_t changedRows = markChanges(*eval.board, marked, PATTERN_SIDE_MAX);

    PatternCounts ownSum{}, otherSum{};
    PatternCounts* own = stoneCounts[0];
    PatternCounts* other = stoneCounts[1];
    // Reclassification and summation in one pass: a cell's entry is final
    // once the pass has reached it, since classification reads only the Board.
    for (int i = 0; i < n; ++i) {
        const int rowStart = boardIndex(i, 0);
        if (changedRows >> i & 1)
            std::memcpy(lastEvaluatedBoard + rowStart, cells + rowStart, n * sizeof(int32_t));
        uint32_t ownBits, otherBits;
        rowMasks(cells + rowStart, cacheColour, ownBits, otherBits);
        eval.rows[0][i] = ownBits;
        eval.rows[1][i] = otherBits;
        // Visiting the stones by their bits keeps the cells' order and skips empty cells.
        for (; ownBits != 0; ownBits &= ownBits - 1) {
            const int j = std::countr_zero(ownBits);
            const int idx = rowStart + j;
            if (marked[idx])
                classifyStone(*eval.board, i, j, marked[idx], marked[idx] & CHANGED_MARK,
                              stoneWords[0][idx], own[idx]);
            addCounts(ownSum, own[idx]);
        }
        for (; otherBits != 0; otherBits &= otherBits - 1) {
            const int j = std::countr_zero(otherBits);
            const int idx = rowStart + j;
            if (marked[idx])
                classifyStone(*eval.board, i, j, marked[idx], marked[idx] & CHANGED_MARK,
                              stoneWords[1][idx], other[idx]);
            addCounts(otherSum, other[idx]);
        }
    }
    eval.totals[0].counts = ownSum;
    eval.totals[1].counts = otherSum;
    normalise(eval.totals[0]);
    normalise(eval.totals[1]);
}

int neighbourScoreOfRows(const uint32_t sideRows[], const uint32_t otherRows[]) {
    const int n = searchWindow.side;
    // Row r of the window (and the rows -1 and n beyond it) as a mask in which
    // bit j + 1 stands for column j, set when the cell is occupied or outside
    // the window; so bits j..j+2 cover columns j-1..j+1.
    uint32_t filled[BOARD_STRIDE + 2];
    const uint32_t outside = ~(((1u << n) - 1) << 1);
    filled[0] = filled[n + 1] = ~0u;
    for (int i = 0; i < n; ++i) filled[i + 1] = (sideRows[i] | otherRows[i]) << 1 | outside;
    int score = 0;
    for (int i = 0; i < n; ++i) {
        if ((sideRows[i] | otherRows[i]) == 0) continue;
        // Filled cells per column of rows i - 1..i + 1 (0..3) as two bit
        // planes: the sum bit and the carry bit of the three rows' bits.
        const uint32_t a = filled[i], b = filled[i + 1], c = filled[i + 2];
        const uint32_t low = a ^ b ^ c, high = (a & b) | (c & (a ^ b));
        const auto value = [low, high](int j) {
            return int(BLOCK_VALUES[((low >> j) & 7) | ((high >> j) & 7) << 3]);
        };
        for (uint32_t left = sideRows[i]; left != 0; left &= left - 1)
            score += value(std::countr_zero(left));
        for (uint32_t left = otherRows[i]; left != 0; left &= left - 1)
            score -= value(std::countr_zero(left));
    }
    return score;
}

int neighbourScore(const Board& board, int side) {
    const int n = searchWindow.side;
    uint32_t sideRows[BOARD_STRIDE], otherRows[BOARD_STRIDE];
    for (int i = 0; i < n; ++i) {
        rowMasks(board.cells + boardIndex(i, 0), side, sideRows[i], otherRows[i]);
    }
    return neighbourScoreOfRows(sideRows, otherRows);
}

int evaluate(const Board& board, int side, int plyParity) {
    const int cacheColour = plyParity == 0 ? side : -side;
    LineEval eval;
    eval.board = &board;
    updatePatternTotals(eval, cacheColour);
    const SideTotals& a = eval.totals[plyParity == 0 ? 0 : 1];
    const SideTotals& b = eval.totals[plyParity == 0 ? 1 : 0];
    const int32_t* an = a.counts.n;
    const int32_t* bn = b.counts.n;

    // The rows of the cache colour hold side's stones when plyParity is 0.
    const uint32_t* sideRows = eval.rows[plyParity == 0 ? 0 : 1];
    const uint32_t* otherRows = eval.rows[plyParity == 0 ? 1 : 0];
    int score = NEIGHBOUR_WEIGHT * neighbourScoreOfRows(sideRows, otherRows);
    score += DECISIVE_SCORE * an[FIVES] - DECISIVE_SCORE * bn[FIVES];
    // The opponent's fives, fours and open threes are scored by the decisive
    // terms below, and its open fours not at all: they are left out here.
    for (int c = 0; c < PATTERN_COUNTERS; ++c)
        score += OWN_PATTERN_WEIGHTS[c] * an[c] - OTHER_PATTERN_WEIGHTS[c] * bn[c];
    if (bn[FIVES] == 0 && bn[FOURS] == 0)
        score += DECISIVE_SCORE * (an[OPEN_FOURS] + a.doubleFour) + FOUR_THREE_SCORE * a.fourThree;
    if (an[FIVES] == 0) score -= DECISIVE_SCORE * bn[FOURS];
    if (an[FIVES] == 0 && an[FOURS] == 0)
        score -= DECISIVE_SCORE * bn[OPEN_THREES];
    else if (bn[OPEN_THREES] >= 2)
        score -= DOUBLE_OPEN_THREE_THREAT;
    else if (bn[OPEN_THREES] == 1)
        score -= OPEN_THREE_THREAT;
    return score + EVALUATION_BASE;
}
