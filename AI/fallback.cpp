#include "AI/fallback.h"

#include "AI/random.h"

#include <limits>

namespace {

// Rank counters of the four pattern codes of one cell; fours counts the
// completing cells of FOUR lines plus the OPEN_FOUR lines.
struct RankCounts {
    int byRank[16] = {};
    int fours = 0;
};

RankCounts countRanks(const Rules& rules, const CellLines& cell) {
    RankCounts counts;
    for (int d = 0; d < DIRECTIONS; ++d) {
        const int code = classifyLine(rules, cell.position[d], cell.lines[d]);
        const int rank = patternRank(code);
        ++counts.byRank[rank];
        if (rank == FOUR) counts.fours += patternCount(code);
    }
    counts.fours += counts.byRank[OPEN_FOUR];
    return counts;
}

void placeOnLines(CellLines& cell, int colour) {
    for (int d = 0; d < DIRECTIONS; ++d) cell.lines[d][cell.position[d] + LINE_OFFSET] = colour;
}

} // namespace

CellLines readCellLines(const Rules& rules, Board& board, int i, int j) {
    CellLines cell{board, {}, {}};
    for (int d = 0; d < DIRECTIONS; ++d)
        cell.position[d] = readBoardLine(rules, board, i, j, d, cell.lines[d]);
    return cell;
}

int cellScore(const Rules& rules, Board& board, int i, int j, int colour) {
    int32_t& stone = board.cells[boardIndex(i, j)];
    const int32_t before = stone;
    stone = colour;
    ++board.count;
    CellLines cell = readCellLines(rules, board, i, j);

    const RankCounts a = countRanks(rules, cell);
    const int* A = a.byRank;
    int attack = A[OPEN_ONE] + A[TWO] + 5 * A[OPEN_TWO] + 10 * A[THREE] + 12 * A[OPEN_THREE] +
                 100 * (A[OPEN_THREE] >= 2) + 16 * a.fours + 6000 * A[OPEN_FOUR] +
                 3000 * (a.fours > 0 && A[OPEN_THREE] > 0) + 4000 * (a.fours >= 2) +
                 1000000 * A[FIVE];
    // A double three, a double four or an overline is forbidden to the first
    // player under Renju unless the move also makes a five.
    if (rules.renjuRule && colour == 1 && A[FIVE] == 0 &&
        (A[OPEN_THREE] >= 2 || a.fours >= 2 || A[OVERLINE] > 0))
        attack = -100000;

    stone = -colour;
    placeOnLines(cell, -colour);
    const RankCounts d = countRanks(rules, cell);
    const int* D = d.byRank;
    const int defence = D[OPEN_TWO] + D[THREE] + 6 * D[OPEN_THREE] + 15 * (D[OPEN_THREE] >= 2) +
                        11 * d.fours + 3000 * D[OPEN_FOUR] +
                        1500 * (d.fours > 0 && D[OPEN_THREE] > 0) + 2000 * (d.fours >= 2) +
                        50000 * D[FIVE];

    stone = before;
    --board.count;
    return 5 * (attack + defence);
}

int fallbackMove(const Rules& rules, Board& board) {
    const int n = rules.searchWindow.side;
    if (board.count == 0) return (n / 2) * (n + 1);
    const int colour = colourToMove(board);

    // The best-scoring empty cells in move-number order. Whenever some cell
    // scores 0 or more these are the cells of the highest score; when every
    // cell is negative (all forbidden under Renju) the least bad ones are kept
    // so that a legal move still comes back.
    int chosen[BOARD_CELLS];
    int chosenCount = 0;
    int best = std::numeric_limits<int>::min();
    for (int m = 0; m < n * n; ++m) {
        const int i = m % n, j = m / n;
        if (board.cells[boardIndex(i, j)] != 0) continue;
        const int s = cellScore(rules, board, i, j, colour);
        if (s > best) {
            best = s;
            chosenCount = 0;
        }
        if (s == best) chosen[chosenCount++] = m;
    }
    if (chosenCount == 0) return 0;

    seedRandom(searchSeed());
    return chosen[drawRandom() % chosenCount];
}
