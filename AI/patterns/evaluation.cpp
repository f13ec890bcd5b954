#include "AI/patterns/evaluation.h"

#include "AI/patterns/patternTable.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

thread_local constinit EvaluationCache evaluationCache;
thread_local constinit LineMemoEntry lineMemo[LINE_MEMO_SLOTS];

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

// A pattern code's byte rank << 4 | count.
inline int codeByte(int32_t code) {
    return (code >> 12 & 0xF0) | (code & 0xF);
}

inline void addCounts(PackedCounts& sums, const PackedCounts& more) {
    sums.lanes[0] += more.lanes[0];
    sums.lanes[1] += more.lanes[1];
}
inline void takeCounts(PackedCounts& sums, const PackedCounts& less) {
    sums.lanes[0] -= less.lanes[0];
    sums.lanes[1] -= less.lanes[1];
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

#ifdef __SSE2__
// A Board row's columns 0..15 as bytes: cells are -1, 0 or +1, so packing
// them with saturation keeps them.
inline __m128i rowBytes(const int32_t* row) {
    const auto load = [row](int j) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j));
    };
    return _mm_packs_epi16(_mm_packs_epi32(load(0), load(4)), _mm_packs_epi32(load(8), load(12)));
}

// Per byte, all ones where a Board row equals its padded byte copy in
// columns 0..15 (wide: 16..19 in bytes 0..3), or the column lies outside.
template <bool WIDE>
inline __m128i sameBytes(const int32_t* row, const int8_t* last, __m128i outside) {
    if (!WIDE)
        return _mm_or_si128(
            _mm_cmpeq_epi8(rowBytes(row), _mm_loadu_si128(reinterpret_cast<const __m128i*>(last))),
            outside);
    const __m128i zero = _mm_setzero_si128();
    const __m128i high = _mm_packs_epi16(
        _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 16)), zero), zero);
    int32_t lastHigh;
    std::memcpy(&lastHigh, last + 16, sizeof lastHigh);
    return _mm_or_si128(_mm_cmpeq_epi8(high, _mm_cvtsi32_si128(lastHigh)), outside);
}
#endif

// Fills changed[i] with the window columns in which Board row i differs from
// the padded byte copy, bit j for column j, and returns the rows that differ.
template <bool WIDE>
uint32_t findChanges(const int32_t* cells, const int8_t* padded,
                     const int8_t (&outsideColumns)[2][16], int n, uint32_t* changed) {
    uint32_t rows = 0;
#ifdef __SSE2__
    // Bytes of columns from n on (of 16..19 when wide) count as the same.
    const __m128i outsideLow = _mm_loadu_si128(reinterpret_cast<const __m128i*>(outsideColumns[0]));
    const __m128i outsideHigh =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(outsideColumns[1]));
    const auto same = [&](int i) {
        const int32_t* row = cells + boardIndex(i, 0);
        const int8_t* last = padded + paddedIndex(i, 0);
        __m128i s = sameBytes<false>(row, last, outsideLow);
        if (WIDE) {
            // Columns 16..19 in bytes 0..3, folded onto columns 0..3 for the test.
            s = _mm_and_si128(s, sameBytes<true>(row, last, outsideHigh));
        }
        return s;
    };
    const auto columns = [&](int i) {
        const int32_t* row = cells + boardIndex(i, 0);
        const int8_t* last = padded + paddedIndex(i, 0);
        uint32_t same = uint32_t(_mm_movemask_epi8(sameBytes<false>(row, last, outsideLow)));
        if (WIDE)
            same |= uint32_t(_mm_movemask_epi8(sameBytes<true>(row, last, outsideHigh)) & 0xF)
                    << 16;
        return ~same & ((1u << n) - 1);
    };
    // Two rows to a test: most rows have not changed.
    int i = 0;
    for (; i + 1 < n; i += 2) {
        changed[i] = changed[i + 1] = 0;
        if (_mm_movemask_epi8(_mm_and_si128(same(i), same(i + 1))) == 0xFFFF) continue;
        changed[i] = columns(i);
        changed[i + 1] = columns(i + 1);
        rows |= uint32_t(changed[i] != 0) << i | uint32_t(changed[i + 1] != 0) << (i + 1);
    }
    if (i < n) {
        changed[i] = columns(i);
        rows |= uint32_t(changed[i] != 0) << i;
    }
#else
    for (int i = 0; i < n; ++i) {
        changed[i] = 0;
        for (int j = 0; j < n; ++j)
            changed[i] |= uint32_t(cells[boardIndex(i, j)] != padded[paddedIndex(i, j)]) << j;
        rows |= uint32_t(changed[i] != 0) << i;
    }
#endif
    return rows;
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

// A 3 x 3 block's rows read four bytes at a time from the column left of its
// centre: the three cells of the rows above and below, the two beside it.
constexpr uint32_t BLOCK_ROW[3] = {0x010101, 0x010001, 0x010101};

// The padded cell p going from `before` to `after`: brings blockFilled and
// the neighbour sums up to date. Only the stones of the cell's block change
// their value, so the sums come out as a count over every stone would.
inline void changeNeighbours(EvaluationCache& cache, int p, int32_t before, int32_t after,
                             int cacheColour) {
    const int filledChange = int(after != 0) - int(before != 0);
    if (filledChange != 0) {
        for (int r = 0; r < 3; ++r) {
            const int first = p + (r - 1) * PADDED_STRIDE - 1;
            uint32_t counts, values;
            std::memcpy(&counts, cache.blockFilled + first, sizeof counts);
            std::memcpy(&values, cache.cells + first, sizeof values);
            // A stone's byte (+1 or -1) is odd, an empty cell's or WALL's even.
            for (uint32_t stones = values & BLOCK_ROW[r]; stones != 0; stones &= stones - 1) {
                const int b = std::countr_zero(stones) / 8;
                const int k = int(counts >> (8 * b) & 0xFF) + 1; // with the stone's own cell
                cache.neighbour[planeOfCache(cache.cells[first + b], cacheColour)] +=
                    NEIGHBOUR_VALUES[k + filledChange] - NEIGHBOUR_VALUES[k];
            }
            // Counts stay within 0..9 (WALL cells' below 9), so no byte carries.
            counts = filledChange > 0 ? counts + BLOCK_ROW[r] : counts - BLOCK_ROW[r];
            std::memcpy(cache.blockFilled + first, &counts, sizeof counts);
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
                const uint64_t first = uint64_t(std::countr_zero(~cache.lineOutside[d][line]));
                const uint64_t last = uint64_t(31 - std::countl_zero(~cache.lineOutside[d][line]));
                cache.lineSpan[d][line] = (first | last << 5) << 40;
            }
        }
    }
    for (int j = 0; j < 16; ++j) {
        cache.outsideColumns[0][j] = int8_t(j >= n ? -1 : 0);
        cache.outsideColumns[1][j] = int8_t(j + 16 >= n ? -1 : 0);
    }
    cache.side = n;
}

// Classifies every stone of a line given as masks and fills its memo entry.
[[gnu::noinline]] void fillLineMemo(LineMemoEntry& entry, uint64_t key, uint32_t own,
                                    uint32_t other, uint32_t outside, int cacheColour) {
    PackedCounts sums[2] = {};
    for (uint32_t left = own; left != 0; left &= left - 1) {
        const int32_t code =
            classifyLineMasks(own, other | outside, std::countr_zero(left), cacheColour);
        addCounts(sums[0], CODE_SUMS[codeByte(code)]);
    }
    for (uint32_t left = other; left != 0; left &= left - 1) {
        const int32_t code =
            classifyLineMasks(other, own | outside, std::countr_zero(left), -cacheColour);
        addCounts(sums[1], CODE_SUMS[codeByte(code)]);
    }
    entry.key = key;
    entry.sums[0] = sums[0];
    entry.sums[1] = sums[1];
}

// The counts of line `line` of direction d along it, per colour, from the
// memo or, the first time the line holds these stones, by classifying them.
inline const PackedCounts* lineCounts(const EvaluationCache& cache, int d, int line,
                                      uint64_t keyExtras, int cacheColour) {
    const uint32_t own = cache.lineStones[d][0][line], other = cache.lineStones[d][1][line];
    const uint64_t key =
        own | uint64_t(other) << BOARD_STRIDE | cache.lineSpan[d][line] | keyExtras;
    LineMemoEntry& entry = lineMemo[(key * 0x9E3779B97F4A7C15u) >> (64 - LINE_MEMO_BITS)];
    if (entry.key != key)
        fillLineMemo(entry, key, own, other, cache.lineOutside[d][line], cacheColour);
    return entry.sums;
}

// Changes cell (i, j) of the cached position to `after` and brings everything
// up to date: the neighbour sums, and the four lines through the cell, whose
// stones are the only ones whose codes the change can alter.
[[gnu::noinline]] void applyChange(EvaluationCache& cache, int i, int j, int32_t after,
                                   int cacheColour, uint64_t keyExtras) {
    const int p = paddedIndex(i, j);
    const int32_t before = cache.cells[p];
    EvaluationUndo& undo = cache.undo;
    EvaluationChange& change = undo.change[undo.top % UNDO_CAPACITY];
    ++undo.top;
    undo.count = std::min(undo.count + 1, UNDO_CAPACITY);
    change.i = uint8_t(i);
    change.j = uint8_t(j);
    change.before = int8_t(before);
    change.neighbour[0] = cache.neighbour[0];
    change.neighbour[1] = cache.neighbour[1];
    change.sums[0] = cache.sums[0];
    change.sums[1] = cache.sums[1];

    changeNeighbours(cache, p, before, after, cacheColour);
    cache.cells[p] = int8_t(after);
    // The four lines through the cell and its position on them, as lineOfCell numbers them.
    const int lines[DIRECTIONS] = {i, j, i + j, i - j + BOARD_STRIDE - 1};
    const uint32_t bit[DIRECTIONS] = {1u << j, 1u << i, 1u << j, 1u << j};
    for (int d = 0; d < DIRECTIONS; ++d) {
        uint32_t(&stones)[2][LINE_IDS] = cache.lineStones[d];
        if (before != 0) stones[planeOfCache(before, cacheColour)][lines[d]] ^= bit[d];
        if (after != 0) stones[planeOfCache(after, cacheColour)][lines[d]] ^= bit[d];
        static constexpr PackedCounts NO_COUNTS[2] = {};
        const PackedCounts* counts = (stones[0][lines[d]] | stones[1][lines[d]]) == 0
                                         ? NO_COUNTS
                                         : lineCounts(cache, d, lines[d], keyExtras, cacheColour);
        PackedCounts(&kept)[2] = cache.lineSums[d][lines[d]];
        for (int t = 0; t < 2; ++t) {
            change.lineSums[d][t] = kept[t];
            takeCounts(cache.sums[t], kept[t]);
            addCounts(cache.sums[t], counts[t]);
            kept[t] = counts[t];
        }
    }
}

// Takes the latest change back: the cached position is then exactly the one
// before it.
void undoChange(EvaluationCache& cache, int cacheColour) {
    EvaluationUndo& undo = cache.undo;
    --undo.top;
    --undo.count;
    const EvaluationChange& change = undo.change[undo.top % UNDO_CAPACITY];
    const int i = change.i, j = change.j;
    const int p = paddedIndex(i, j);
    const int32_t after = cache.cells[p], before = change.before;
    cache.cells[p] = int8_t(before);
    cache.neighbour[0] = change.neighbour[0];
    cache.neighbour[1] = change.neighbour[1];
    cache.sums[0] = change.sums[0];
    cache.sums[1] = change.sums[1];
    const int filledChange = int(before != 0) - int(after != 0);
    if (filledChange != 0) {
        for (int r = 0; r < 3; ++r) {
            const int first = p + (r - 1) * PADDED_STRIDE - 1;
            uint32_t counts;
            std::memcpy(&counts, cache.blockFilled + first, sizeof counts);
            counts = filledChange > 0 ? counts + BLOCK_ROW[r] : counts - BLOCK_ROW[r];
            std::memcpy(cache.blockFilled + first, &counts, sizeof counts);
        }
    }
    const int lines[DIRECTIONS] = {i, j, i + j, i - j + BOARD_STRIDE - 1};
    const uint32_t bit[DIRECTIONS] = {1u << j, 1u << i, 1u << j, 1u << j};
    for (int d = 0; d < DIRECTIONS; ++d) {
        uint32_t(&stones)[2][LINE_IDS] = cache.lineStones[d];
        if (after != 0) stones[planeOfCache(after, cacheColour)][lines[d]] ^= bit[d];
        if (before != 0) stones[planeOfCache(before, cacheColour)][lines[d]] ^= bit[d];
        cache.lineSums[d][lines[d]][0] = change.lineSums[d][0];
        cache.lineSums[d][lines[d]][1] = change.lineSums[d][1];
    }
}

// The normalised totals and the neighbour sums of the cached position.
void finishTotals(const EvaluationCache& cache, LineEval& eval) {
    for (int t = 0; t < 2; ++t) {
        unpackCounts(cache.sums[t], eval.totals[t].counts);
        normalise(eval.totals[t]);
        eval.neighbour[t] = cache.neighbour[t];
    }
}

} // namespace

void clearEvaluationCaches() {
    std::memset(&evaluationCache, 0, sizeof evaluationCache);
    std::memset(lineMemo, 0, sizeof lineMemo);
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
        std::memset(&cache, 0, sizeof cache);
        setUpWindow(cache, n);
    }
    const uint64_t keyExtras =
        uint64_t(exactFive) << 50 | uint64_t(renjuRule) << 51 | uint64_t(cacheColour == 1) << 52;

    uint32_t changed[BOARD_STRIDE];
    uint32_t changedRows =
        n > 16 ? findChanges<true>(cells, cache.cells, cache.outsideColumns, n, changed)
               : findChanges<false>(cells, cache.cells, cache.outsideColumns, n, changed);
    if (changedRows != 0) {
        // Changes the Board has taken back are undone, latest first, while
        // they last: each leaves the cache exactly as before that change.
        EvaluationUndo& undo = cache.undo;
        while (undo.count > 0) {
            const EvaluationChange& latest = undo.change[(undo.top - 1) % UNDO_CAPACITY];
            if (cells[boardIndex(latest.i, latest.j)] != latest.before) break;
            changed[latest.i] &= ~(1u << latest.j);
            if (changed[latest.i] == 0) changedRows &= ~(1u << latest.i);
            undoChange(cache, cacheColour);
        }
        // The rest one cell at a time: stones taken away, then stones of the
        // other colour, then those of placedColour.
        int later[2][BOARD_CELLS];
        int laterCount[2] = {0, 0};
        for (; changedRows != 0; changedRows &= changedRows - 1) {
            const int i = std::countr_zero(changedRows);
            for (uint32_t columns = changed[i]; columns != 0; columns &= columns - 1) {
                const int j = std::countr_zero(columns);
                const int32_t v = cells[boardIndex(i, j)];
                if (v == 0) {
                    applyChange(cache, i, j, 0, cacheColour, keyExtras);
                } else {
                    const int t = v == placedColour ? 1 : 0;
                    later[t][laterCount[t]++] = boardIndex(i, j);
                }
            }
        }
        for (int t = 0; t < 2; ++t) {
            for (int k = 0; k < laterCount[t]; ++k) {
                const int idx = later[t][k];
                applyChange(cache, idx / BOARD_STRIDE, idx % BOARD_STRIDE, cells[idx], cacheColour,
                            keyExtras);
            }
        }
    }
    finishTotals(cache, eval);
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
