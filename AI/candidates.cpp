#include "AI/candidates.h"

#include "protocol/settings.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <emmintrin.h>

int32_t candidateScores[2][BOARD_CELLS];
int32_t candidateClasses[2][BOARD_CELLS];
int32_t linePatternCodes[2][BOARD_CELLS][DIRECTIONS];
int32_t lastScoredBoard[BOARD_CELLS];
int32_t emptyCellScores[2][BOARD_CELLS];
uint64_t classCells[2][2][CELL_SET_WORDS];
uint64_t lineTermWords[2][BOARD_CELLS][DIRECTIONS];

namespace {
// lastScoredBoard's lines packed for the classifier, laid out for a window of
// scoredLinesSide cells.
PackedLines scoredLines;
int scoredLinesSide = 0;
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

// A colour's terms over the four lines of a cell, packed into one word: the
// parts of the two formulas that are sums over the lines (their weights per
// counter are in LINE_TERMS) and the counters that the other parts test.
// Every field holds the sum of four lines' values, so the sum of four table
// words is the word of the sums: no field carries into the next.
struct TermField {
    int shift, bits;
};
// CLASSED counts the lines with a four, an open four or a five.
constexpr TermField ATTACK_FIELD{0, 23}, DEFENCE_FIELD{23, 18}, OPEN_THREES_FIELD{41, 3},
    FOURS_FIELD{44, 4}, FIVES_FIELD{48, 3}, OVERLINES_FIELD{51, 3}, CLASSED_FIELD{54, 3};

constexpr int fieldOf(uint64_t terms, TermField f) {
    return static_cast<int>((terms >> f.shift) & ((uint64_t{1} << f.bits) - 1));
}

// What one line adds to a cell's terms, and the class it sets, indexed by
// rank * 4 + count.
constexpr int TERMS_INDEX_RANK = 4;
constexpr int TERMS_ENTRIES = 16 * TERMS_INDEX_RANK;
struct LineTermsTable {
    uint64_t terms[TERMS_ENTRIES];
    int8_t cls[TERMS_ENTRIES];
    // The largest value of the field in one line, for the width checks.
    constexpr int largest(TermField f) const {
        int most = 0;
        for (const uint64_t t : terms) most = std::max(most, fieldOf(t, f));
        return most;
    }
};
constexpr LineTermsTable LINE_TERMS = [] {
    LineTermsTable table{};
    const auto put = [&](int rank, int count, int attack, int defence, int openThrees, int fours,
                         int fives, int overlines, int cls) {
        const int k = rank * TERMS_INDEX_RANK + count;
        table.terms[k] =
            uint64_t(attack) << ATTACK_FIELD.shift | uint64_t(defence) << DEFENCE_FIELD.shift |
            uint64_t(openThrees) << OPEN_THREES_FIELD.shift | uint64_t(fours) << FOURS_FIELD.shift |
            uint64_t(fives) << FIVES_FIELD.shift | uint64_t(overlines) << OVERLINES_FIELD.shift |
            uint64_t(cls != CLASS_NONE) << CLASSED_FIELD.shift;
        table.cls[k] = int8_t(cls);
    };
    for (int count = 0; count < TERMS_INDEX_RANK; ++count) {
        // Counter by counter: openOnes 1 / 0 (attack / defence weight),
        // twos 1 / 0, openTwos 5 / 1, threes 10 / 1, openThrees 12 / 6,
        // fours 16 / 11, openFours 6000 / 3000 (3000 x 2 and 1500 x 2),
        // fives 1000000 / 50000.
        put(OPEN_ONE, count, 1, 0, 0, 0, 0, 0, CLASS_NONE);
        put(TWO, count, 1, 0, 0, 0, 0, 0, CLASS_NONE);
        put(OPEN_TWO, count, 5, 1, 0, 0, 0, 0, CLASS_NONE);
        put(THREE, count, 10, 1, 0, 0, 0, 0, CLASS_NONE);
        put(OPEN_THREE, count, 12, 6, 1, 0, 0, 0, CLASS_NONE);
        // A four counts its count (two fives on one line count two).
        put(FOUR, count, 16 * count, 11 * count, 0, count, 0, 0, CLASS_FOUR);
        // An open four is also one four.
        put(OPEN_FOUR, count, 16 + 6000, 11 + 3000, 0, 1, 0, 0, CLASS_OPEN_FOUR);
        put(FIVE, count, 1000000, 50000, 0, 0, 1, 0, CLASS_FIVE);
        put(OVERLINE, count, 0, 0, 0, 0, 0, 1, CLASS_NONE);
    }
    return table;
}();
constexpr bool holdsFourLines(TermField f) {
    return DIRECTIONS * LINE_TERMS.largest(f) < (1 << f.bits);
}
static_assert(holdsFourLines(ATTACK_FIELD) && holdsFourLines(DEFENCE_FIELD) &&
              holdsFourLines(OPEN_THREES_FIELD) && holdsFourLines(FOURS_FIELD) &&
              holdsFourLines(FIVES_FIELD) && holdsFourLines(OVERLINES_FIELD) &&
              holdsFourLines(CLASSED_FIELD) && CLASSED_FIELD.shift + CLASSED_FIELD.bits <= 64);

// rank * 4 + count: a code has its rank in bits 16-19, its count in bits
// 0-3 and every other bit zero.
inline int termsIndex(int32_t code) {
    static_assert(TERMS_INDEX_RANK == 4);
    return (code >> 14) + (code & 0xF);
}

// A colour's terms over the four lines, and its class: that of the last
// direction with a four, an open four or a five.
struct LineTerms {
    uint64_t terms;
    int cls;
};
inline LineTerms lineTerms(const uint64_t (&words)[DIRECTIONS],
                           const int32_t (&codes)[DIRECTIONS]) {
    const uint64_t terms = words[0] + words[1] + words[2] + words[3];
    int cls = CLASS_NONE;
    if (fieldOf(terms, CLASSED_FIELD) != 0) {
        for (int d = DIRECTIONS - 1; d >= 0 && cls == CLASS_NONE; --d)
            cls = LINE_TERMS.cls[termsIndex(codes[d])];
    }
    return {terms, cls};
}

// The parts of the formulas that test the counters, indexed by the
// openThrees and fours fields read as one number (they lie side by side):
// openThrees + fours * 8. doubleShape says openThrees >= 2 or fours >= 2, one of
// the shapes that Renju forbids.
static_assert(FOURS_FIELD.shift == OPEN_THREES_FIELD.shift + OPEN_THREES_FIELD.bits);
constexpr TermField COUNTERS_FIELD{OPEN_THREES_FIELD.shift,
                                   OPEN_THREES_FIELD.bits + FOURS_FIELD.bits};
struct CounterBonus {
    int attack, defence;
    bool doubleShape;
};
constexpr auto COUNTER_BONUS = [] {
    std::array<CounterBonus, 1 << COUNTERS_FIELD.bits> table{};
    for (int k = 0; k < int(table.size()); ++k) {
        const int openThrees = k & ((1 << OPEN_THREES_FIELD.bits) - 1);
        const int fours = k >> OPEN_THREES_FIELD.bits;
        const int fourThree = fours > 0 && openThrees > 0;
        table[k] = {100 * (openThrees >= 2) + 3000 * fourThree + 4000 * (fours >= 2),
                    15 * (openThrees >= 2) + 1500 * fourThree + 2000 * (fours >= 2),
                    openThrees >= 2 || fours >= 2};
    }
    return table;
}();

inline const CounterBonus& counterBonus(uint64_t terms) {
    return COUNTER_BONUS[fieldOf(terms, COUNTERS_FIELD)];
}

int attack(uint64_t terms, const CounterBonus& bonus, int colour) {
    if (renjuRule && colour == 1 && fieldOf(terms, FIVES_FIELD) == 0 &&
        (bonus.doubleShape || fieldOf(terms, OVERLINES_FIELD) > 0))
        return RENJU_FORBIDDEN_ATTACK;
    return fieldOf(terms, ATTACK_FIELD) + bonus.attack;
}

int defence(uint64_t terms, const CounterBonus& bonus) {
    return fieldOf(terms, DEFENCE_FIELD) + bonus.defence;
}

// The empty cells to rescore: bit d of a cell's mark says that direction d is
// to be classified again; each marked cell is listed once, when first marked.
// Stones are not marked: only empty cells are rescored.
struct Marks {
    uint8_t mark[BOARD_CELLS] = {};
    int16_t listed[BOARD_CELLS];
    int count = 0;
    void add(int cell, uint8_t bits) {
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

// Reclassifies the marked directions of an empty cell for both colours and
// recomputes its two scores and classes from all four stored codes.
void rescoreCell(int i, int j, unsigned directions) {
    const int cell = boardIndex(i, j);
    const unsigned lines = directions & ((1u << DIRECTIONS) - 1);
    int32_t(&black)[DIRECTIONS] = linePatternCodes[0][cell];
    int32_t(&white)[DIRECTIONS] = linePatternCodes[1][cell];
    const auto load = [](const int32_t(&codes)[DIRECTIONS]) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes));
    };
    const __m128i blackBefore = load(black), whiteBefore = load(white);
    classifyEmptyCellPacked(scoredLines, i, j, lines, black, white);
    const __m128i same = _mm_and_si128(_mm_cmpeq_epi32(blackBefore, load(black)),
                                       _mm_cmpeq_epi32(whiteBefore, load(white)));
    const bool changed = _mm_movemask_ps(_mm_castsi128_ps(same)) != 0xF;
    for (unsigned left = lines; left != 0; left &= left - 1) {
        const int d = std::countr_zero(left);
        lineTermWords[0][cell][d] = LINE_TERMS.terms[termsIndex(black[d])];
        lineTermWords[1][cell][d] = LINE_TERMS.terms[termsIndex(white[d])];
    }
    // The scores and classes are a function of the four codes of each plane
    // (zero codes give zero scores, as the zeroed tables hold): same codes, same values.
    if (changed) {
        const LineTerms blackTerms = lineTerms(lineTermWords[0][cell], black);
        const LineTerms whiteTerms = lineTerms(lineTermWords[1][cell], white);
        const CounterBonus& blackBonus = counterBonus(blackTerms.terms);
        const CounterBonus& whiteBonus = counterBonus(whiteTerms.terms);
        candidateScores[0][cell] =
            CANDIDATE_SCORE_SCALE *
            (attack(blackTerms.terms, blackBonus, 1) + defence(whiteTerms.terms, whiteBonus));
        candidateScores[1][cell] =
            CANDIDATE_SCORE_SCALE *
            (attack(whiteTerms.terms, whiteBonus, -1) + defence(blackTerms.terms, blackBonus));
        if (blackTerms.cls != candidateClasses[0][cell])
            refileClass(classCells[0], cell, candidateClasses[0][cell], blackTerms.cls);
        if (whiteTerms.cls != candidateClasses[1][cell])
            refileClass(classCells[1], cell, candidateClasses[1][cell], whiteTerms.cls);
        candidateClasses[0][cell] = blackTerms.cls;
        candidateClasses[1][cell] = whiteTerms.cls;
    } else if (!(directions & REOPENED_MARK)) {
        return;
    }
    emptyCellScores[0][cell] = candidateScores[0][cell];
    emptyCellScores[1][cell] = candidateScores[1][cell];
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
    // The changed cells. A row is compared four cells at a time (SSE2):
    // rows are BOARD_STRIDE (20) cells, so four cells from a column below n
    // stay inside the row and the arrays, and the lanes past the window's
    // edge are taken as equal.
    const __m128i edge =
        _mm_cmplt_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(n % 4 == 0 ? 4 : n % 4));
    const int lastColumn = (n - 1) & ~3;
    for (int i = 0; i < n; ++i) {
        const int rowStart = boardIndex(i, 0);
        const auto equalLanes = [&](int j) {
            const __m128i now =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(board.cells + rowStart + j));
            const __m128i before =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(lastScoredBoard + rowStart + j));
            return _mm_cmpeq_epi32(now, before);
        };
        __m128i same =
            _mm_or_si128(equalLanes(lastColumn), _mm_andnot_si128(edge, _mm_set1_epi32(-1)));
        for (int j = 0; j < lastColumn; j += 4) same = _mm_and_si128(same, equalLanes(j));
        if (_mm_movemask_ps(_mm_castsi128_ps(same)) == 0xF) continue;
        for (int j = 0; j < n; ++j) {
            const int cell = rowStart + j;
            if (board.cells[cell] == lastScoredBoard[cell]) continue;
            if (board.cells[cell] == 0) marks.add(cell, ((1u << DIRECTIONS) - 1) | REOPENED_MARK);
            emptyCellScores[0][cell] = emptyCellScores[1][cell] = 0;
            markAround(board, i, j, marks);
            lastScoredBoard[cell] = board.cells[cell];
            setPackedCell(scoredLines, i, j, board.cells[cell]);
        }
    }
    // Each cell's new codes depend only on the Board, so the order of the
    // rescoring does not matter.
    for (int k = 0; k < marks.count; ++k) {
        const int cell = marks.listed[k];
        rescoreCell(cell / BOARD_STRIDE, cell % BOARD_STRIDE, marks.mark[cell]);
    }
}
