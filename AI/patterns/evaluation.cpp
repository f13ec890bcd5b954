#include "AI/patterns/evaluation.h"

#include "AI/patterns/patternTable.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

EvaluationCache evaluationCache;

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

// What one code adds to a colour's sums, by its byte rank << 4 | count: its
// count to the counter of its rank.
constexpr auto codeSums() {
    std::array<PackedCounts, 256> sums{};
    for (int b = 0; b < 256; ++b) {
        const int c = RANK_COUNTER[b >> 4];
        if (c != SPARE) sums[b].lanes[c / 4] = uint64_t(b & 0xF) << (PACKED_LANE_BITS * (c % 4));
    }
    return sums;
}
constexpr auto CODE_SUMS = codeSums();

// The byte rank << 4 | count of direction d's code in a merged word.
inline int codeByte(uint32_t word, int d) {
    const int shift = 4 * (DIRECTIONS - 1 - d);
    return int((word >> (16 + shift)) & 0xF) << 4 | int((word >> shift) & 0xF);
}

inline void addCode(PackedCounts& sums, int byte) {
    sums.lanes[0] += CODE_SUMS[byte].lanes[0];
    sums.lanes[1] += CODE_SUMS[byte].lanes[1];
}
inline void takeCode(PackedCounts& sums, int byte) {
    sums.lanes[0] -= CODE_SUMS[byte].lanes[0];
    sums.lanes[1] -= CODE_SUMS[byte].lanes[1];
}
inline void addWord(PackedCounts& sums, uint32_t word) {
    for (int d = 0; d < DIRECTIONS; ++d) addCode(sums, codeByte(word, d));
}
inline void takeWord(PackedCounts& sums, uint32_t word) {
    for (int d = 0; d < DIRECTIONS; ++d) takeCode(sums, codeByte(word, d));
}

inline void unpackCounts(const PackedCounts& sums, PatternCounts& out) {
    for (int c = 0; c < PATTERN_COUNTERS; ++c)
        out.n[c] = int32_t((sums.lanes[c / 4] >> (PACKED_LANE_BITS * (c % 4))) & 0xFFFF);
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

// The window columns in which a Board row differs from its byte copy, bit j
// for column j.
inline uint32_t changedColumns(const int32_t* row, const int8_t* last, int n) {
    uint32_t same = 0;
#ifdef __SSE2__
    // Cells are -1, 0 or +1, so packing them to bytes with saturation keeps
    // them; one byte compare then covers sixteen columns.
    const auto load = [row](int j) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j));
    };
    const __m128i low =
        _mm_packs_epi16(_mm_packs_epi32(load(0), load(4)), _mm_packs_epi32(load(8), load(12)));
    same = uint32_t(_mm_movemask_epi8(
        _mm_cmpeq_epi8(low, _mm_loadu_si128(reinterpret_cast<const __m128i*>(last)))));
    if (n > 16) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i high = _mm_packs_epi16(_mm_packs_epi32(load(16), zero), zero);
        int32_t lastHigh;
        std::memcpy(&lastHigh, last + 16, sizeof lastHigh);
        same |= uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(high, _mm_cvtsi32_si128(lastHigh))) & 0xF)
                << 16;
    }
#else
    for (int j = 0; j < n; ++j) same |= uint32_t(row[j] == last[j]) << j;
#endif
    return ~same & ((1u << n) - 1);
}

// A stone's neighbour value for its own colour, by k, the filled cells of its
// 3 x 3 block with its own cell (1..9); the entries up to 10 also cover the
// counts WALL cells keep, whose values are thrown away.
constexpr auto neighbourValues() {
    std::array<int8_t, 11> values{};
    for (int k = 0; k < 11; ++k)
        values[k] = int8_t(k == 1               ? -LONE_STONE_SCORE
                           : k >= CROWDED_BLOCK ? CROWDED_OFFSET - k
                                                : 0);
    return values;
}
constexpr auto NEIGHBOUR_VALUES = neighbourValues();

// Mark bits beyond the line directions, which keep the bits 0..3.
constexpr uint8_t CHANGED_MARK = 1 << DIRECTIONS; // the cell changed itself

// Walks from the changed cell (i, j) along its four lines as markChangedLines
// describes, for at most maxWalk cells each way, and calls
// reached(cell, line direction, value) for every cell passed.
template <typename Reached>
[[gnu::always_inline]] inline void walkFrom(const int32_t* cells, int i, int j, int n, int maxWalk,
                                            Reached reached) {
    const int idx = boardIndex(i, j);
    for (int w = 0; w < 8; ++w) {
        const int step = WALK_DI[w] * BOARD_STRIDE + WALK_DJ[w];
        const int length = std::min(cellsToEdge(i, j, WALK_DI[w], WALK_DJ[w], n), maxWalk);
        // The changed cell's own stone does not set the colour: an opponent
        // stone right beside it sees the change too.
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
            reached(at, WALK_LINE[w], v);
        }
    }
}

inline int planeOfCache(int32_t v, int cacheColour) {
    return v == cacheColour ? 0 : 1;
}

// The eight neighbours of a padded cell.
constexpr int BLOCK_OFFSETS[8] = {-PADDED_STRIDE - 1, -PADDED_STRIDE, -PADDED_STRIDE + 1, -1, 1,
                                  PADDED_STRIDE - 1,  PADDED_STRIDE,  PADDED_STRIDE + 1};

// The padded cell p going from `before` to `after`: brings blockFilled and
// the neighbour sums up to date. Only the stones of the cell's block change
// their value, so the sums come out as a count over every stone would. WALL
// cells take the counts too, which nothing reads.
inline void changeNeighbours(EvaluationCache& cache, int p, int32_t before, int32_t after,
                             int cacheColour) {
    const int filledChange = int(after != 0) - int(before != 0);
    if (filledChange != 0) {
        for (const int offset : BLOCK_OFFSETS) {
            const int q = p + offset;
            const int k = cache.blockFilled[q] + 1; // with the stone's own cell
            cache.blockFilled[q] = uint8_t(k - 1 + filledChange);
            const int v = cache.cells[q];
            const int change = NEIGHBOUR_VALUES[k + filledChange] - NEIGHBOUR_VALUES[k];
            cache.neighbour[0] += v == cacheColour ? change : 0;
            cache.neighbour[1] += v == -cacheColour ? change : 0;
        }
    }
    const int k = cache.blockFilled[p] + 1;
    if (before != 0) cache.neighbour[planeOfCache(before, cacheColour)] -= NEIGHBOUR_VALUES[k];
    if (after != 0) cache.neighbour[planeOfCache(after, cacheColour)] += NEIGHBOUR_VALUES[k];
}

// Sets the padded cells up for an empty window of side n: WALL outside it,
// for each cell its outside neighbours, and each line's positions outside it.
void setUpWindow(EvaluationCache& cache, int n) {
    std::memset(cache.cells, WALL, sizeof cache.cells);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const int rows = 1 + int(i > 0) + int(i < n - 1);
            const int columns = 1 + int(j > 0) + int(j < n - 1);
            cache.cells[paddedIndex(i, j)] = 0;
            cache.blockFilled[paddedIndex(i, j)] = uint8_t(9 - rows * columns);
        }
    }
    std::memset(cache.lineOutside, 0xFF, sizeof cache.lineOutside);
    for (int d = 0; d < DIRECTIONS; ++d) {
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                int line, position;
                lineOfCell(d, i, j, line, position);
                cache.lineOutside[d][line] &= ~(1u << position);
            }
        }
    }
    cache.side = n;
}

// Cell (i, j) going from `before` to `after` in the line masks.
inline void changeLineStones(EvaluationCache& cache, int i, int j, int32_t before, int32_t after,
                             int cacheColour) {
    for (int d = 0; d < DIRECTIONS; ++d) {
        int line, position;
        lineOfCell(d, i, j, line, position);
        const uint32_t bit = 1u << position;
        if (before != 0) cache.lineStones[d][planeOfCache(before, cacheColour)][line] ^= bit;
        if (after != 0) cache.lineStones[d][planeOfCache(after, cacheColour)][line] ^= bit;
    }
}

// The stones of a line a walk from position p reaches, as a mask: on each
// side the cells up to PATTERN_SIDE_MAX away, from the nearest on, holding
// the colour of the first stone met, up to the first stone of the other
// colour. own and other are the line's two colours.
inline uint32_t reachedStones(uint32_t own, uint32_t other, int p) {
    constexpr uint32_t SIDE = (1u << PATTERN_SIDE_MAX) - 1;
    uint32_t reached = 0;
    // Ahead: positions p + 1.. as bits 0.., the nearest lowest.
    const uint32_t aheadOwn = (own >> (p + 1)) & SIDE, aheadOther = (other >> (p + 1)) & SIDE;
    if ((aheadOwn | aheadOther) != 0) {
        const uint32_t first = (aheadOwn | aheadOther) & (0u - (aheadOwn | aheadOther));
        const uint32_t met = (first & aheadOwn) ? aheadOwn : aheadOther;
        const uint32_t stop = (first & aheadOwn) ? aheadOther : aheadOwn;
        const uint32_t before = stop != 0 ? (stop & (0u - stop)) - 1 : SIDE;
        reached |= (met & before) << (p + 1);
    }
    // Behind: positions p - 5..p - 1 as bits 0..4, the nearest highest.
    const int shift = PATTERN_SIDE_MAX;
    const uint32_t behindOwn = ((own << shift) >> p) & SIDE,
                   behindOther = ((other << shift) >> p) & SIDE;
    if ((behindOwn | behindOther) != 0) {
        const int nearest = std::bit_width(behindOwn | behindOther) - 1;
        const bool ownFirst = (behindOwn >> nearest) & 1;
        const uint32_t met = ownFirst ? behindOwn : behindOther;
        const uint32_t stop = ownFirst ? behindOther : behindOwn;
        const uint32_t beyond = (1u << std::bit_width(stop)) - 1;
        reached |= ((met & ~beyond) << p) >> shift;
    }
    return reached;
}

// The code of a stone on plane's colour at position k of line `line` of
// direction D, read from the line masks.
template <int D>
inline int32_t codeAlong(const EvaluationCache& cache, int line, int k, int plane,
                         int cacheColour) {
    const uint32_t own = cache.lineStones[D][plane][line];
    const uint32_t blocked = cache.lineStones[D][1 - plane][line] | cache.lineOutside[D][line];
    return classifyLineMasks(own, blocked, k, plane == 0 ? cacheColour : -cacheColour);
}

// The merged four codes of a stone on plane's colour at (i, j), as
// classifyStoneLines gives them.
inline uint32_t wordOfStone(const EvaluationCache& cache, int i, int j, int plane,
                            int cacheColour) {
    int line, k;
    lineOfCell(0, i, j, line, k);
    uint32_t word = uint32_t(codeAlong<0>(cache, line, k, plane, cacheColour));
    lineOfCell(1, i, j, line, k);
    word = word << 4 | uint32_t(codeAlong<1>(cache, line, k, plane, cacheColour));
    lineOfCell(2, i, j, line, k);
    word = word << 4 | uint32_t(codeAlong<2>(cache, line, k, plane, cacheColour));
    lineOfCell(3, i, j, line, k);
    return word << 4 | uint32_t(codeAlong<3>(cache, line, k, plane, cacheColour));
}

// Calls reclassify(D, cell, plane, code) for every stone a walk from (i, j)
// along direction D reaches, with the stone's new code along D.
template <int D, typename Reclassify>
[[gnu::always_inline]] inline void reclassifyAlong(const EvaluationCache& cache, int i, int j,
                                                   int cacheColour, Reclassify reclassify) {
    int line, position;
    lineOfCell(D, i, j, line, position);
    const uint32_t own = cache.lineStones[D][0][line], other = cache.lineStones[D][1][line];
    for (uint32_t left = reachedStones(own, other, position); left != 0; left &= left - 1) {
        const int k = std::countr_zero(left);
        const int plane = (own >> k) & 1 ? 0 : 1;
        // Position k of the line as a cell.
        const int qi = D == 0 ? i : D == 1 ? k : D == 2 ? line - k : line - (BOARD_STRIDE - 1) + k;
        const int qj = D == 1 ? j : k;
        reclassify(D, boardIndex(qi, qj), plane, codeAlong<D>(cache, line, k, plane, cacheColour));
    }
}

// Changes cell (i, j) of the cached position to `after` and brings everything
// up to date, logging what it overwrites on the undo stack.
void applyChange(EvaluationCache& cache, int i, int j, int32_t after, int cacheColour) {
    const int idx = boardIndex(i, j);
    const int p = paddedIndex(i, j);
    const int32_t before = cache.cells[p];
    EvaluationUndo& undo = cache.undo;
    EvaluationChange& change = undo.change[undo.top % UNDO_CAPACITY];
    ++undo.top;
    undo.count = std::min(undo.count + 1, UNDO_CAPACITY);
    change.cell = uint16_t(idx);
    change.before = int8_t(before);
    change.sums[0] = cache.sums[0];
    change.sums[1] = cache.sums[1];
    change.neighbour[0] = cache.neighbour[0];
    change.neighbour[1] = cache.neighbour[1];
    int logged = 0;

    changeNeighbours(cache, p, before, after, cacheColour);
    if (before != 0) {
        const int plane = planeOfCache(before, cacheColour);
        takeWord(cache.sums[plane], cache.stoneWords[plane][idx]);
    }
    cache.cells[p] = int8_t(after);
    changeLineStones(cache, i, j, before, after, cacheColour);
    if (after != 0) {
        const int plane = planeOfCache(after, cacheColour);
        uint32_t& word = cache.stoneWords[plane][idx];
        change.loggedEntry[logged] = uint16_t(plane << 9 | idx);
        change.loggedWord[logged++] = word;
        word = wordOfStone(cache, i, j, plane, cacheColour);
        addWord(cache.sums[plane], word);
    }
    // A stone's codes read at most PATTERN_SIDE_MAX cells each way and stop
    // at a stone of the other colour, so the stones reached as
    // markChangedLines walks, for that many cells, are every stone whose
    // codes the change can alter, each along the one line it shares with the
    // cell: the words come out as a first classification's.
    const auto reclassify = [&](int d, int at, int plane, int32_t code) {
        uint32_t& word = cache.stoneWords[plane][at];
        const uint32_t old = word;
        change.loggedEntry[logged] = uint16_t(plane << 9 | at);
        change.loggedWord[logged++] = old;
        const int shift = 4 * (DIRECTIONS - 1 - d);
        word = (old & ~(0xF000Fu << shift)) | uint32_t(code) << shift;
        takeCode(cache.sums[plane], codeByte(old, d));
        addCode(cache.sums[plane], codeByte(word, d));
    };
    reclassifyAlong<0>(cache, i, j, cacheColour, reclassify);
    reclassifyAlong<1>(cache, i, j, cacheColour, reclassify);
    reclassifyAlong<2>(cache, i, j, cacheColour, reclassify);
    reclassifyAlong<3>(cache, i, j, cacheColour, reclassify);
    change.logged = uint8_t(logged);
}

// Takes the latest change back: the cached position is then exactly the one
// before it.
void undoChange(EvaluationCache& cache, int cacheColour) {
    EvaluationUndo& undo = cache.undo;
    --undo.top;
    --undo.count;
    const EvaluationChange& change = undo.change[undo.top % UNDO_CAPACITY];
    const int idx = change.cell;
    const int p = paddedIndex(idx / BOARD_STRIDE, idx % BOARD_STRIDE);
    const int32_t after = cache.cells[p];
    for (int k = 0; k < change.logged; ++k) {
        const int entry = change.loggedEntry[k];
        cache.stoneWords[entry >> 9][entry & 0x1FF] = change.loggedWord[k];
    }
    cache.sums[0] = change.sums[0];
    cache.sums[1] = change.sums[1];
    cache.neighbour[0] = change.neighbour[0];
    cache.neighbour[1] = change.neighbour[1];
    const int filledChange = int(change.before != 0) - int(after != 0);
    for (const int offset : BLOCK_OFFSETS)
        cache.blockFilled[p + offset] = uint8_t(cache.blockFilled[p + offset] + filledChange);
    cache.cells[p] = change.before;
    changeLineStones(cache, idx / BOARD_STRIDE, idx % BOARD_STRIDE, after, change.before,
                     cacheColour);
}

} // namespace

void clearEvaluationCaches() {
    std::memset(&evaluationCache, 0, sizeof evaluationCache);
}

void markChangedLines(const Board& board, uint8_t marked[BOARD_CELLS]) {
    const int n = searchWindow.side;
    std::memset(marked, 0, BOARD_CELLS);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const int idx = boardIndex(i, j);
            if (board.cells[idx] == evaluationCache.cells[paddedIndex(i, j)]) continue;
            marked[idx] |= CHANGED_MARK;
            walkFrom(board.cells, i, j, n, BOARD_STRIDE,
                     [marked](int at, int d, int32_t) { marked[at] |= uint8_t(1 << d); });
        }
    }
}

void updatePatternTotals(LineEval& eval, int cacheColour, int placedColour) {
    EvaluationCache& cache = evaluationCache;
    const int n = searchWindow.side;
    const int32_t* cells = eval.board->cells;
    // The cache describes a window of one side; another side starts afresh.
    if (cache.side != n) {
        clearEvaluationCaches();
        setUpWindow(cache, n);
    }

    uint32_t changed[BOARD_STRIDE];
    uint32_t changedRows = 0;
    for (int i = 0; i < n; ++i) {
        changed[i] = changedColumns(cells + boardIndex(i, 0), cache.cells + paddedIndex(i, 0), n);
        if (changed[i] != 0) changedRows |= 1u << i;
    }

    if (changedRows != 0) {
        // Changes the Board has taken back are undone, latest first, while
        // they last: each leaves the cache exactly as before that change.
        EvaluationUndo& undo = cache.undo;
        while (undo.count > 0) {
            const EvaluationChange& latest = undo.change[(undo.top - 1) % UNDO_CAPACITY];
            if (cells[latest.cell] != latest.before) break;
            const int i = latest.cell / BOARD_STRIDE;
            changed[i] &= ~(1u << (latest.cell % BOARD_STRIDE));
            if (changed[i] == 0) changedRows &= ~(1u << i);
            undoChange(cache, cacheColour);
        }
        // The rest one cell at a time: stones taken away, then stones of the
        // other colour, then those of placedColour.
        int later[2][BOARD_CELLS];
        int laterCount[2] = {0, 0};
        for (uint32_t left = changedRows; left != 0; left &= left - 1) {
            const int i = std::countr_zero(left);
            for (uint32_t columns = changed[i]; columns != 0; columns &= columns - 1) {
                const int j = std::countr_zero(columns);
                const int32_t v = cells[boardIndex(i, j)];
                if (v == 0)
                    applyChange(cache, i, j, 0, cacheColour);
                else {
                    const int t = v == placedColour ? 1 : 0;
                    later[t][laterCount[t]++] = boardIndex(i, j);
                }
            }
        }
        for (int t = 0; t < 2; ++t) {
            for (int k = 0; k < laterCount[t]; ++k) {
                const int idx = later[t][k];
                applyChange(cache, idx / BOARD_STRIDE, idx % BOARD_STRIDE, cells[idx], cacheColour);
            }
        }
    }

    for (int t = 0; t < 2; ++t) {
        unpackCounts(cache.sums[t], eval.totals[t].counts);
        normalise(eval.totals[t]);
        eval.neighbour[t] = cache.neighbour[t];
    }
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
    updatePatternTotals(eval, cacheColour, side);
    // The cache colour is side's when plyParity is 0.
    const int own = plyParity == 0 ? 0 : 1;
    const SideTotals& a = eval.totals[own];
    const SideTotals& b = eval.totals[1 - own];
    const int32_t* an = a.counts.n;
    const int32_t* bn = b.counts.n;

    int score = NEIGHBOUR_WEIGHT * (eval.neighbour[own] - eval.neighbour[1 - own]);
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
