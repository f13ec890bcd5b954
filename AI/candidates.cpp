#include "AI/candidates.h"

#include "protocol/settings.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

int32_t candidateScores[2][BOARD_CELLS];
int32_t candidateClasses[2][BOARD_CELLS];
int32_t linePatternCodes[2][BOARD_CELLS][DIRECTIONS];
int32_t lastScoredBoard[BOARD_CELLS];
int32_t emptyCellScores[2][BOARD_CELLS];
uint64_t classCells[2][2][CELL_SET_WORDS];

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

// Steps (di, dj) of the two ways along each direction.
constexpr int WALK_STEPS[DIRECTIONS][2][2] = {
    {{0, 1}, {0, -1}},
    {{1, 0}, {-1, 0}},
    {{-1, 1}, {1, -1}},
    {{1, 1}, {-1, -1}},
};

// A colour's terms over the four lines of a cell. attack and defence hold
// the parts of the two formulas that are sums over the lines (their weights
// per counter are in lineTerms); the counters kept are those that the other
// parts test.
struct alignas(32) LineTerms { // 32 bytes: a table entry is found with one shift
    int attack = 0, defence = 0;
    int openThrees = 0, fours = 0, fives = 0, overlines = 0;
    int cls = CLASS_NONE;
};

// What one line adds to a cell's LineTerms, indexed by rank * 4 + count.
constexpr int TERMS_INDEX_RANK = 4;
constexpr auto LINE_TERMS = [] {
    std::array<LineTerms, 16 * TERMS_INDEX_RANK> table{};
    for (int count = 0; count < TERMS_INDEX_RANK; ++count) {
        auto at = [&](int rank) -> LineTerms& { return table[rank * TERMS_INDEX_RANK + count]; };
        // Counter by counter: openOnes 1 / 0 (attack / defence weight),
        // twos 1 / 0, openTwos 5 / 1, threes 10 / 1, openThrees 12 / 6,
        // fours 16 / 11, openFours 6000 / 3000 (3000 x 2 and 1500 x 2),
        // fives 1000000 / 50000.
        at(OPEN_ONE).attack = 1;
        at(TWO).attack = 1;
        at(OPEN_TWO) = {.attack = 5, .defence = 1};
        at(THREE) = {.attack = 10, .defence = 1};
        at(OPEN_THREE) = {.attack = 12, .defence = 6, .openThrees = 1};
        // A four counts its count (two fives on one line count two).
        at(FOUR) = {.attack = 16 * count, .defence = 11 * count, .fours = count, .cls = CLASS_FOUR};
        // An open four is also one four.
        at(OPEN_FOUR) = {
            .attack = 16 + 6000, .defence = 11 + 3000, .fours = 1, .cls = CLASS_OPEN_FOUR};
        at(FIVE) = {.attack = 1000000, .defence = 50000, .fives = 1, .cls = CLASS_FIVE};
        at(OVERLINE).overlines = 1;
    }
    return table;
}();

LineTerms lineTerms(const int32_t (&codes)[DIRECTIONS]) {
    LineTerms sum;
    for (const int32_t code : codes) {
        const LineTerms& t = LINE_TERMS[patternRank(code) * TERMS_INDEX_RANK + patternCount(code)];
        sum.attack += t.attack;
        sum.defence += t.defence;
        sum.openThrees += t.openThrees;
        sum.fours += t.fours;
        sum.fives += t.fives;
        sum.overlines += t.overlines;
        // The last direction with a four, an open four or a five sets the class.
        if (t.cls != CLASS_NONE) sum.cls = t.cls;
    }
    return sum;
}

int attack(const LineTerms& n, int colour) {
    if (renjuRule && colour == 1 && n.fives == 0 &&
        (n.openThrees >= 2 || n.fours >= 2 || n.overlines > 0))
        return RENJU_FORBIDDEN_ATTACK;
    return n.attack + 100 * (n.openThrees >= 2) + 3000 * (n.fours > 0 && n.openThrees > 0) +
           4000 * (n.fours >= 2);
}

int defence(const LineTerms& n) {
    return n.defence + 15 * (n.openThrees >= 2) + 1500 * (n.fours > 0 && n.openThrees > 0) +
           2000 * (n.fours >= 2);
}

// Walks up to MARK_REACH cells each way along every direction from a changed
// cell and marks that direction on every cell whose view can include it: the
// walk passes empty cells and stones of the colour of the first stone met (the
// changed cell's own stone does not count), and stops at the other colour.
void markAround(const Board& board, int i, int j, uint8_t* marks) {
    const int n = searchWindow.side;
    for (int d = 0; d < DIRECTIONS; ++d) {
        for (const auto& step : WALK_STEPS[d]) {
            int ci = i, cj = j;
            int32_t colour = 0;
            for (int s = 0; s < MARK_REACH; ++s) {
                ci += step[0];
                cj += step[1];
                if (ci < 0 || ci >= n || cj < 0 || cj >= n) break;
                const int32_t v = board.cells[boardIndex(ci, cj)];
                if (v != 0) {
                    if (colour == 0)
                        colour = v;
                    else if (v != colour)
                        break;
                }
                marks[boardIndex(ci, cj)] |= uint8_t(1u << d);
            }
        }
    }
}

// Reclassifies the marked directions of an empty cell for both colours and
// recomputes its two scores and classes from all four stored codes.
void rescoreCell(const Board& board, int i, int j, unsigned directions) {
    const int cell = boardIndex(i, j);
    bool changed = false;
    for (int d = 0; d < DIRECTIONS; ++d) {
        if (!(directions & (1u << d))) continue;
        int32_t codes[2];
        classifyEmptyCell(board, i, j, d, codes);
        changed |=
            codes[0] != linePatternCodes[0][cell][d] || codes[1] != linePatternCodes[1][cell][d];
        linePatternCodes[0][cell][d] = codes[0];
        linePatternCodes[1][cell][d] = codes[1];
    }
    // The scores and classes are a function of the four codes of each plane
    // (zero codes give zero scores, as the zeroed tables hold): same codes, same values.
    if (changed) {
        const LineTerms black = lineTerms(linePatternCodes[0][cell]);
        const LineTerms white = lineTerms(linePatternCodes[1][cell]);
        candidateScores[0][cell] = CANDIDATE_SCORE_SCALE * (attack(black, 1) + defence(white));
        candidateScores[1][cell] = CANDIDATE_SCORE_SCALE * (attack(white, -1) + defence(black));
        if (black.cls != candidateClasses[0][cell])
            refileClass(classCells[0], cell, candidateClasses[0][cell], black.cls);
        if (white.cls != candidateClasses[1][cell])
            refileClass(classCells[1], cell, candidateClasses[1][cell], white.cls);
        candidateClasses[0][cell] = black.cls;
        candidateClasses[1][cell] = white.cls;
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
    std::memset(classCells, 0, sizeof(classCells));
}

void scoreCandidates(Board& board) {
    const int n = searchWindow.side;
    // Bit d: direction d of the cell is to be classified again. Rows are
    // looked at eight marks at a time, hence the spare bytes at the end.
    constexpr int MARK_CHUNK = 8;
    static_assert(std::endian::native == std::endian::little);
    uint8_t marks[BOARD_CELLS + MARK_CHUNK] = {};
    int firstRow = n, lastRow = -1;
    for (int i = 0; i < n; ++i) {
        const int rowStart = boardIndex(i, 0);
        if (std::memcmp(board.cells + rowStart, lastScoredBoard + rowStart, n * sizeof(int32_t)) ==
            0)
            continue;
        for (int j = 0; j < n; ++j) {
            const int cell = rowStart + j;
            if (board.cells[cell] == lastScoredBoard[cell]) continue;
            marks[cell] = (1u << DIRECTIONS) - 1;
            if (board.cells[cell] == 0) marks[cell] |= REOPENED_MARK;
            emptyCellScores[0][cell] = emptyCellScores[1][cell] = 0;
            markAround(board, i, j, marks);
            lastScoredBoard[cell] = board.cells[cell];
        }
        firstRow = std::min(firstRow, i);
        lastRow = i;
    }
    if (lastRow < 0) return;
    // Each cell's new codes depend only on the Board, so the order of the
    // rescoring does not matter. The walks reach MARK_REACH rows either side.
    const int fromRow = std::max(0, firstRow - MARK_REACH);
    const int toRow = std::min(n - 1, lastRow + MARK_REACH);
    for (int i = fromRow; i <= toRow; ++i) {
        for (int j = 0; j < n; j += MARK_CHUNK) {
            uint64_t chunk;
            std::memcpy(&chunk, marks + boardIndex(i, j), sizeof chunk);
            // Visit the marked cells only: byte b of the chunk is the mark of
            // column j + b (the machine is little-endian, checked above).
            while (chunk != 0) {
                const int b = std::countr_zero(chunk) / 8;
                chunk &= ~(uint64_t{0xFF} << (8 * b));
                const int k = j + b;
                if (k >= n) break; // the chunk ran into the next row
                const int cell = boardIndex(i, k);
                if (board.cells[cell] == 0) rescoreCell(board, i, k, marks[cell]);
            }
        }
    }
}
