#include "AI/candidates.h"

#include "protocol/settings.h"

#include <algorithm>
#include <cstring>

int32_t candidateScores[2][BOARD_CELLS];
int32_t candidateClasses[2][BOARD_CELLS];
int32_t linePatternCodes[2][BOARD_CELLS][DIRECTIONS];
int32_t lastScoredBoard[BOARD_CELLS];

namespace {

// Steps (di, dj) of the two ways along each direction.
constexpr int WALK_STEPS[DIRECTIONS][2][2] = {
    {{0, 1}, {0, -1}},
    {{1, 0}, {-1, 0}},
    {{-1, 1}, {1, -1}},
    {{1, 1}, {-1, -1}},
};

// Pattern counts of one colour over the four lines of a cell.
struct LineCounts {
    int openOnes = 0, twos = 0, openTwos = 0, threes = 0, openThrees = 0;
    int fours = 0, openFours = 0, fives = 0, overlines = 0;
    int cls = CLASS_NONE;
};

LineCounts countLines(const int32_t (&codes)[DIRECTIONS]) {
    LineCounts n;
    for (const int32_t code : codes) {
        switch (patternRank(code)) {
        case OPEN_ONE:
            ++n.openOnes;
            break;
        case TWO:
            ++n.twos;
            break;
        case OPEN_TWO:
            ++n.openTwos;
            break;
        case THREE:
            ++n.threes;
            break;
        case OPEN_THREE:
            ++n.openThrees;
            break;
        case FOUR:
            n.fours += patternCount(code);
            n.cls = CLASS_FOUR;
            break;
        case OPEN_FOUR:
            ++n.openFours;
            ++n.fours;
            n.cls = CLASS_OPEN_FOUR;
            break;
        case FIVE:
            ++n.fives;
            n.cls = CLASS_FIVE;
            break;
        case OVERLINE:
            ++n.overlines;
            break;
        default:
            break;
        }
    }
    return n;
}

int attack(const LineCounts& n, int colour) {
    if (renjuRule && colour == 1 && n.fives == 0 &&
        (n.openThrees >= 2 || n.fours >= 2 || n.overlines > 0))
        return RENJU_FORBIDDEN_ATTACK;
    const int base = n.openOnes + n.twos + 5 * n.openTwos + 10 * n.threes + 12 * n.openThrees +
                     100 * (n.openThrees >= 2) + 16 * n.fours;
    return base + 3000 * ((n.fours > 0 && n.openThrees > 0) + 2 * n.openFours) +
           4000 * (n.fours >= 2) + 1000000 * n.fives;
}

int defence(const LineCounts& n) {
    return n.openTwos + n.threes + 6 * n.openThrees + 15 * (n.openThrees >= 2) + 11 * n.fours +
           1500 * ((n.fours > 0 && n.openThrees > 0) + 2 * n.openFours) + 2000 * (n.fours >= 2) +
           50000 * n.fives;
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
    if (!changed) return;
    const LineCounts black = countLines(linePatternCodes[0][cell]);
    const LineCounts white = countLines(linePatternCodes[1][cell]);
    candidateScores[0][cell] = CANDIDATE_SCORE_SCALE * (attack(black, 1) + defence(white));
    candidateScores[1][cell] = CANDIDATE_SCORE_SCALE * (attack(white, -1) + defence(black));
    candidateClasses[0][cell] = black.cls;
    candidateClasses[1][cell] = white.cls;
}

} // namespace

void clearCandidateTables() {
    std::memset(candidateScores, 0, sizeof(candidateScores));
    std::memset(candidateClasses, 0, sizeof(candidateClasses));
    std::memset(linePatternCodes, 0, sizeof(linePatternCodes));
    std::memset(lastScoredBoard, 0, sizeof(lastScoredBoard));
}

void scoreCandidates(Board& board) {
    const int n = searchWindow.side;
    // Bit d: direction d of the cell is to be classified again. Rows are
    // looked at eight marks at a time, hence the spare bytes at the end.
    constexpr int MARK_CHUNK = 8;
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
            if (chunk == 0) continue;
            const int end = std::min(j + MARK_CHUNK, n);
            for (int k = j; k < end; ++k) {
                const int cell = boardIndex(i, k);
                if (marks[cell] != 0 && board.cells[cell] == 0)
                    rescoreCell(board, i, k, marks[cell]);
            }
        }
    }
}
