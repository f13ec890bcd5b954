#include "AI/candidates.h"

#include "protocol/settings.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <emmintrin.h>

thread_local constinit int32_t candidateScores[2][BOARD_CELLS];
thread_local constinit int32_t candidateClasses[2][BOARD_CELLS];
thread_local constinit int32_t linePatternCodes[2][BOARD_CELLS][DIRECTIONS];
thread_local constinit int32_t lastScoredBoard[BOARD_CELLS];
thread_local constinit int32_t emptyCellScores[2][BOARD_CELLS];
thread_local constinit uint64_t classCells[2][2][CELL_SET_WORDS];
thread_local constinit uint64_t lineTermWords[BOARD_CELLS][DIRECTIONS];

namespace {
// lastScoredBoard's lines packed for the classifier, laid out for a window of
// scoredLinesSide cells.
thread_local constinit PackedLines scoredLines;
thread_local constinit int scoredLinesSide = 0;
} // namespace

namespace {

// Mark bit of a cell that held a stone at the previous call and is empty now:
// its scores enter emptyCellScores again even when its codes did not change.
constexpr uint8_t REOPENED_MARK = 1u << DIRECTIONS;

inline int classSetOf(int cls) {
    return cls == CLASS_FOUR ? FOUR_CLASS_CELLS : OPEN_FOUR_OR_FIVE_CELLS;
}

// Moves a cell from the class set of oldClass to that of cls.
void refileClass(uint64_t (&sets)[2][CELL_SET_WORDS], int cell, int oldClass, int cls) {
    const uint64_t bit = uint64_t{1} << (cell & 63);
    if (oldClass != CLASS_NONE) sets[classSetOf(oldClass)][cell >> 6] &= ~bit;
    if (cls != CLASS_NONE) sets[classSetOf(cls)][cell >> 6] |= bit;
}

// What one line gives a stone of a colour on the cell, indexed by
// rank * 4 + count: the parts of the two formulas that are sums over the
// lines (attack and defence weights per counter), the counters that the
// other parts test, and the class the line sets.
constexpr int TERMS_INDEX_RANK = 4;
constexpr int TERMS_ENTRIES = 16 * TERMS_INDEX_RANK;
struct LineValue {
    int attack, defence, openThrees, fours, overlines, cls;
};
constexpr auto LINE_VALUES = [] {
    std::array<LineValue, TERMS_ENTRIES> table{};
    for (int count = 0; count < TERMS_INDEX_RANK; ++count) {
        const auto put = [&](int rank, LineValue v) { table[rank * TERMS_INDEX_RANK + count] = v; };
        // Counter by counter: openOnes 1 / 0 (attack / defence weight),
        // twos 1 / 0, openTwos 5 / 1, threes 10 / 1, openThrees 12 / 6,
        // fours 16 / 11, openFours 6000 / 3000 (3000 x 2 and 1500 x 2),
        // fives 1000000 / 50000.
        put(OPEN_ONE, {1, 0, 0, 0, 0, CLASS_NONE});
        put(TWO, {1, 0, 0, 0, 0, CLASS_NONE});
        put(OPEN_TWO, {5, 1, 0, 0, 0, CLASS_NONE});
        put(THREE, {10, 1, 0, 0, 0, CLASS_NONE});
        put(OPEN_THREE, {12, 6, 1, 0, 0, CLASS_NONE});
        // A four counts its count (two fives on one line count two).
        put(FOUR, {16 * count, 11 * count, 0, count, 0, CLASS_FOUR});
        // An open four is also one four.
        put(OPEN_FOUR, {16 + 6000, 11 + 3000, 0, 1, 0, CLASS_OPEN_FOUR});
        put(FIVE, {1000000, 50000, 0, 0, 0, CLASS_FIVE});
        put(OVERLINE, {0, 0, 0, 0, 1, CLASS_NONE});
    }
    return table;
}();
constexpr int FIVE_ATTACK = LINE_VALUES[FIVE * TERMS_INDEX_RANK + 1].attack;

// rank * 4 + count: a code has its rank in bits 16-19, its count in bits
// 0-3 and every other bit zero.
inline int termsIndex(int32_t code) {
    static_assert(TERMS_INDEX_RANK == 4);
    return (code >> 14) + (code & 0xF);
}

// Both colours' terms over one line of a cell in one word, so that the sum of
// a cell's four words is the word of the sums (no field carries into the
// next): black's attack plus white's defence (what plane 0's score adds up),
// white's attack plus black's defence (plane 1's), and the counters of each
// colour that the other parts test (white's overlines play no part).
struct TermField {
    int shift, bits;
};
constexpr TermField BLACK_SCORE_FIELD{0, 23}, WHITE_SCORE_FIELD{23, 23},
    BLACK_COUNTERS_FIELD{46, 7}, BLACK_OVERLINES_FIELD{53, 3}, WHITE_COUNTERS_FIELD{56, 7};
// A counters field: openThrees in its low 3 bits, fours above them.
constexpr int OPEN_THREES_BITS = 3, FOURS_BITS = 4;

constexpr int fieldOf(uint64_t terms, TermField f) {
    return static_cast<int>((terms >> f.shift) & ((uint64_t{1} << f.bits) - 1));
}

struct LineWords {
    uint64_t black[TERMS_ENTRIES], white[TERMS_ENTRIES];
};
constexpr LineWords LINE_WORDS = [] {
    LineWords words{};
    for (int k = 0; k < TERMS_ENTRIES; ++k) {
        const LineValue& v = LINE_VALUES[k];
        const uint64_t counters = uint64_t(v.openThrees) | uint64_t(v.fours) << OPEN_THREES_BITS;
        words.black[k] = uint64_t(v.attack) << BLACK_SCORE_FIELD.shift |
                         uint64_t(v.defence) << WHITE_SCORE_FIELD.shift |
                         counters << BLACK_COUNTERS_FIELD.shift |
                         uint64_t(v.overlines) << BLACK_OVERLINES_FIELD.shift;
        words.white[k] = uint64_t(v.defence) << BLACK_SCORE_FIELD.shift |
                         uint64_t(v.attack) << WHITE_SCORE_FIELD.shift |
                         counters << WHITE_COUNTERS_FIELD.shift;
    }
    return words;
}();
// Four lines of the largest values of both colours fit every field.
constexpr bool holdsFourLines(TermField f) {
    uint64_t most = 0;
    for (const uint64_t b : LINE_WORDS.black)
        for (const uint64_t w : LINE_WORDS.white)
            most = std::max<uint64_t>(most, uint64_t(fieldOf(b, f)) + uint64_t(fieldOf(w, f)));
    return DIRECTIONS * most < (uint64_t{1} << f.bits);
}
static_assert(holdsFourLines(BLACK_SCORE_FIELD) && holdsFourLines(WHITE_SCORE_FIELD) &&
              holdsFourLines(BLACK_COUNTERS_FIELD) && holdsFourLines(BLACK_OVERLINES_FIELD) &&
              holdsFourLines(WHITE_COUNTERS_FIELD) &&
              WHITE_COUNTERS_FIELD.shift + WHITE_COUNTERS_FIELD.bits <= 64 &&
              OPEN_THREES_BITS + FOURS_BITS == BLACK_COUNTERS_FIELD.bits &&
              holdsFourLines({BLACK_COUNTERS_FIELD.shift, OPEN_THREES_BITS}) &&
              holdsFourLines({WHITE_COUNTERS_FIELD.shift, OPEN_THREES_BITS}));
// The parts of the formulas that test a colour's counters, indexed by its
// counters field, as words to add to a cell's summed terms: BONUS_WORDS[0]
// for black (its attack part into black's score field, its defence part into
// white's), BONUS_WORDS[1] for white. They add into the two score fields only,
// which then still hold their sums (no carry, below).
struct CounterBonus {
    int attack, defence;
};
constexpr CounterBonus counterBonus(int counters) {
    const int openThrees = counters & ((1 << OPEN_THREES_BITS) - 1);
    const int fours = counters >> OPEN_THREES_BITS;
    const int fourThree = fours > 0 && openThrees > 0;
    return {100 * (openThrees >= 2) + 3000 * fourThree + 4000 * (fours >= 2),
            15 * (openThrees >= 2) + 1500 * fourThree + 2000 * (fours >= 2)};
}
constexpr int COUNTER_ENTRIES = 1 << BLACK_COUNTERS_FIELD.bits;
constexpr auto BONUS_WORDS = [] {
    std::array<std::array<uint64_t, COUNTER_ENTRIES>, 2> words{};
    for (int k = 0; k < COUNTER_ENTRIES; ++k) {
        const CounterBonus b = counterBonus(k);
        words[0][k] = uint64_t(b.attack) << BLACK_SCORE_FIELD.shift |
                      uint64_t(b.defence) << WHITE_SCORE_FIELD.shift;
        words[1][k] = uint64_t(b.defence) << BLACK_SCORE_FIELD.shift |
                      uint64_t(b.attack) << WHITE_SCORE_FIELD.shift;
    }
    return words;
}();
static_assert([] {
    int attack = 0, defence = 0, bonus = 0;
    for (const LineValue& v : LINE_VALUES) {
        attack = std::max(attack, v.attack);
        defence = std::max(defence, v.defence);
    }
    for (int k = 0; k < COUNTER_ENTRIES; ++k)
        bonus = std::max(bonus, counterBonus(k).attack + counterBonus(k).defence);
    return DIRECTIONS * (attack + defence) + 2 * bonus < (1 << BLACK_SCORE_FIELD.bits) &&
           BLACK_SCORE_FIELD.bits == WHITE_SCORE_FIELD.bits;
}());

// The shapes that Renju forbids black (openThrees >= 2, fours >= 2 or an
// overline) as bits of black's counters and overlines fields, which lie side
// by side: openThrees (at most 4) is 2 or more when bit 1 or 2 is set, fours
// when one of its bits 1-3 is, overlines is 1 or more when any bit is.
static_assert(BLACK_OVERLINES_FIELD.shift ==
              BLACK_COUNTERS_FIELD.shift + BLACK_COUNTERS_FIELD.bits);
constexpr uint64_t FORBIDDEN_SHAPES = (uint64_t{0b110} | uint64_t{0b1110} << OPEN_THREES_BITS |
                                       uint64_t{0b111} << BLACK_COUNTERS_FIELD.bits)
                                      << BLACK_COUNTERS_FIELD.shift;
// A colour's score field (before the bonuses) reaches FIVE_ATTACK exactly
// when it has a five; without one it stays below 1 << FIVE_BIT, so a five is
// any set bit from FIVE_BIT up.
constexpr int FIVE_BIT = [] {
    int attack = 0, defence = 0;
    for (const LineValue& v : LINE_VALUES) {
        if (v.cls != CLASS_FIVE) attack = std::max(attack, v.attack);
        defence = std::max(defence, v.defence);
    }
    return std::bit_width(unsigned(DIRECTIONS * (attack + defence)));
}();
static_assert(FIVE_ATTACK >= 1 << FIVE_BIT);
constexpr uint64_t fiveBits(TermField f) {
    return ((uint64_t{1} << f.bits) - (uint64_t{1} << FIVE_BIT)) << f.shift;
}
constexpr uint64_t BLACK_FIVE_BITS = fiveBits(BLACK_SCORE_FIELD);
// A colour has a class when it has a five or a four: every code of a four
// has a count of 1 or more, so its fours field is set.
constexpr uint64_t CLASS_BITS =
    BLACK_FIVE_BITS | fiveBits(WHITE_SCORE_FIELD) |
    uint64_t{(1 << FOURS_BITS) - 1} << (BLACK_COUNTERS_FIELD.shift + OPEN_THREES_BITS) |
    uint64_t{(1 << FOURS_BITS) - 1} << (WHITE_COUNTERS_FIELD.shift + OPEN_THREES_BITS);

// A colour's class: that of the last direction with a four, an open four or
// a five.
int lastClass(const int32_t (&codes)[DIRECTIONS]) {
    int cls = CLASS_NONE;
    for (int d = DIRECTIONS - 1; d >= 0 && cls == CLASS_NONE; --d)
        cls = LINE_VALUES[termsIndex(codes[d])].cls;
    return cls;
}

// The defence of white, for a cell where black's attack is replaced.
int whiteDefence(const int32_t (&white)[DIRECTIONS], int whiteCounters) {
    int defence = counterBonus(whiteCounters).defence;
    for (const int32_t code : white) defence += LINE_VALUES[termsIndex(code)].defence;
    return defence;
}

// The empty cells to rescore: bit d of a cell's mark says that direction d is
// to be classified again; each marked cell is listed once, when first marked.
// Stones are not marked: only empty cells are rescored.
struct Marks {
    uint8_t mark[BOARD_CELLS] = {};
    int16_t listed[BOARD_CELLS];
    int count = 0;
    void add(int cell, uint8_t bits) {
        // The walks stay inside the window; said so for the compiler, which
        // cannot tie a walk's reach to its start.
        if (cell < 0 || cell >= BOARD_CELLS) __builtin_unreachable();
        if (mark[cell] == 0) listed[count++] = int16_t(cell);
        mark[cell] |= bits;
    }
};

// Walks up to MARK_REACH cells each way along every direction from a changed
// cell and marks that direction on every cell whose view can include it: the
// walk passes empty cells and stones of the colour of the first stone met (the
// changed cell's own stone does not count), and stops at the other colour.
void markAround(const Board& board, int i, int j, Marks& marks) {
    const int n = searchWindow.side;
    // Cells up to the window's edge each way, at most MARK_REACH.
    const int up = std::min(i, MARK_REACH), down = std::min(n - 1 - i, MARK_REACH);
    const int left = std::min(j, MARK_REACH), right = std::min(n - 1 - j, MARK_REACH);
    const int start = boardIndex(i, j);
    const auto walk = [&](int offset, int reach, uint8_t bit) {
        int32_t colour = 0;
        for (int s = 1, at = start + offset; s <= reach; ++s, at += offset) {
            const int32_t v = board.cells[at];
            if (v == 0)
                marks.add(at, bit);
            else if (colour == 0)
                colour = v;
            else if (v != colour)
                break;
        }
    };
    // The two ways of each direction, steps (di, dj) as Board index offsets:
    // (0, +-1), (+-1, 0), (-1, +1) and (+1, -1), (+1, +1) and (-1, -1).
    walk(1, right, 1), walk(-1, left, 1);
    walk(BOARD_STRIDE, down, 2), walk(-BOARD_STRIDE, up, 2);
    walk(1 - BOARD_STRIDE, std::min(up, right), 4), walk(BOARD_STRIDE - 1, std::min(down, left), 4);
    walk(BOARD_STRIDE + 1, std::min(down, right), 8),
        walk(-BOARD_STRIDE - 1, std::min(up, left), 8);
}

// Window coordinates of each Board index, for the rescoring of listed cells.
constexpr auto CELL_ROWS = [] {
    std::array<uint8_t, BOARD_CELLS> rows{};
    for (int cell = 0; cell < BOARD_CELLS; ++cell) rows[cell] = uint8_t(cell / BOARD_STRIDE);
    return rows;
}();
constexpr auto CELL_COLUMNS = [] {
    std::array<uint8_t, BOARD_CELLS> columns{};
    for (int cell = 0; cell < BOARD_CELLS; ++cell) columns[cell] = uint8_t(cell % BOARD_STRIDE);
    return columns;
}();

// Moves a plane's class of the cell to cls, refiling it in the class sets.
inline void setClass(int plane, int cell, int cls) {
    const int oldClass = candidateClasses[plane][cell];
    if (cls == oldClass) return;
    refileClass(classCells[plane], cell, oldClass, cls);
    candidateClasses[plane][cell] = cls;
}

// Reclassifies the marked directions of an empty cell for both colours and
// recomputes its two scores and classes from all four stored codes.
void rescoreCell(int cell, unsigned directions, uint64_t forbiddenShapes) {
    const unsigned lines = directions & ((1u << DIRECTIONS) - 1);
    int32_t(&black)[DIRECTIONS] = linePatternCodes[0][cell];
    int32_t(&white)[DIRECTIONS] = linePatternCodes[1][cell];
    int32_t newBlack[DIRECTIONS], newWhite[DIRECTIONS]; // written for the marked directions
    classifyEmptyCellPacked(scoredLines, CELL_ROWS[cell], CELL_COLUMNS[cell], lines, newBlack,
                            newWhite);
    uint64_t(&words)[DIRECTIONS] = lineTermWords[cell];
    int32_t changes = 0;
    for (unsigned left = lines; left != 0; left &= left - 1) {
        const int d = std::countr_zero(left);
        changes |= (newBlack[d] ^ black[d]) | (newWhite[d] ^ white[d]);
        black[d] = newBlack[d];
        white[d] = newWhite[d];
        words[d] =
            LINE_WORDS.black[termsIndex(newBlack[d])] + LINE_WORDS.white[termsIndex(newWhite[d])];
    }
    // The scores and classes are a function of the four codes of each plane
    // (zero codes give zero scores, as the zeroed tables hold): same codes, same values.
    if (changes == 0) {
        if (directions & REOPENED_MARK) {
            emptyCellScores[0][cell] = candidateScores[0][cell];
            emptyCellScores[1][cell] = candidateScores[1][cell];
        }
        return;
    }
    const uint64_t terms = words[0] + words[1] + words[2] + words[3];
    const int blackCounters = fieldOf(terms, BLACK_COUNTERS_FIELD);
    const int whiteCounters = fieldOf(terms, WHITE_COUNTERS_FIELD);
    const uint64_t sums = terms + BONUS_WORDS[0][blackCounters] + BONUS_WORDS[1][whiteCounters];
    int blackScore = fieldOf(sums, BLACK_SCORE_FIELD);
    if ((terms & forbiddenShapes) != 0 && (terms & BLACK_FIVE_BITS) == 0) [[unlikely]]
        blackScore = RENJU_FORBIDDEN_ATTACK + whiteDefence(white, whiteCounters);
    const int whiteScore = fieldOf(sums, WHITE_SCORE_FIELD);
    candidateScores[0][cell] = emptyCellScores[0][cell] = CANDIDATE_SCORE_SCALE * blackScore;
    candidateScores[1][cell] = emptyCellScores[1][cell] = CANDIDATE_SCORE_SCALE * whiteScore;
    int blackClass = CLASS_NONE, whiteClass = CLASS_NONE;
    if ((terms & CLASS_BITS) != 0) [[unlikely]] {
        blackClass = lastClass(black);
        whiteClass = lastClass(white);
    }
    setClass(0, cell, blackClass);
    setClass(1, cell, whiteClass);
}

} // namespace

void clearCandidateTables() {
    std::memset(candidateScores, 0, sizeof(candidateScores));
    std::memset(candidateClasses, 0, sizeof(candidateClasses));
    std::memset(linePatternCodes, 0, sizeof(linePatternCodes));
    std::memset(lastScoredBoard, 0, sizeof(lastScoredBoard));
    std::memset(emptyCellScores, 0, sizeof(emptyCellScores));
    std::memset(lineTermWords, 0, sizeof(lineTermWords));
    clearPackedLines(scoredLines);
    scoredLinesSide = searchWindow.side;
    std::memset(classCells, 0, sizeof(classCells));
}

void scoreCandidates(Board& board) {
    const int n = searchWindow.side;
    if (scoredLinesSide != n) {
        // The window changed size since the tables were zeroed: lay the lines out again.
        clearPackedLines(scoredLines);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                if (lastScoredBoard[boardIndex(i, j)] != 0)
                    setPackedCell(scoredLines, i, j, lastScoredBoard[boardIndex(i, j)]);
        scoredLinesSide = n;
    }
    Marks marks;
    // The changed cells. A row is compared whole (its BOARD_STRIDE cells,
    // four at a time): the cells past the window's edge are equal in both
    // arrays, and were they not, only the window's columns of a row that
    // differs are looked at.
    static_assert(BOARD_STRIDE == 20);
    const uint32_t window = (uint32_t{1} << n) - 1;
    for (int i = 0; i < n; ++i) {
        const int rowStart = boardIndex(i, 0);
        const auto differences = [&](int j) {
            const __m128i now =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(board.cells + rowStart + j));
            const __m128i before =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(lastScoredBoard + rowStart + j));
            return _mm_xor_si128(now, before);
        };
        __m128i differ = differences(0);
        for (int j = 4; j < BOARD_STRIDE; j += 4) differ = _mm_or_si128(differ, differences(j));
        const __m128i zero = _mm_setzero_si128();
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(differ, zero)) == 0xFFFF) continue;
        // The row's equal cells as bits, the compares packed (all-ones or
        // zero lanes stay so through the saturating packs).
        const auto equal = [&](int j) { return _mm_cmpeq_epi32(differences(j), zero); };
        const __m128i first16 = _mm_packs_epi16(_mm_packs_epi32(equal(0), equal(4)),
                                                _mm_packs_epi32(equal(8), equal(12)));
        const uint32_t same = uint32_t(_mm_movemask_epi8(first16)) |
                              uint32_t(_mm_movemask_ps(_mm_castsi128_ps(equal(16)))) << 16;
        for (uint32_t changed = ~same & window; changed != 0; changed &= changed - 1) {
            const int j = std::countr_zero(changed);
            const int cell = rowStart + j;
            if (board.cells[cell] == 0) marks.add(cell, ((1u << DIRECTIONS) - 1) | REOPENED_MARK);
            emptyCellScores[0][cell] = emptyCellScores[1][cell] = 0;
            markAround(board, i, j, marks);
            lastScoredBoard[cell] = board.cells[cell];
            setPackedCell(scoredLines, i, j, board.cells[cell]);
        }
    }
    // Black's forbidden shapes count only under Renju.
    const uint64_t forbiddenShapes = renjuRule ? FORBIDDEN_SHAPES : 0;
    // Each cell's new codes depend only on the Board, so the order of the
    // rescoring does not matter.
    for (int k = 0; k < marks.count; ++k) {
        const int cell = marks.listed[k];
        rescoreCell(cell, marks.mark[cell], forbiddenShapes);
    }
}
