#include "AI/patterns/boardLines.h"

#include "AI/patterns/patternTable.h"

#include <algorithm>
#include <array>

int linePosition(const Rules& rules, int i, int j, int d) {
    switch (d) {
    case 0:
        return j;
    case 1:
        return i;
    case 2:
        return j;
    default:
        return rules.searchWindow.side - 1 - j;
    }
}

bool lineCell(const Rules& rules, int i, int j, int d, int k, int& ci, int& cj) {
    const int n = rules.searchWindow.side;
    switch (d) {
    case 0:
        ci = i, cj = k;
        break;
    case 1:
        ci = k, cj = j;
        break;
    case 2:
        ci = i + j - k, cj = k;
        break;
    default:
        ci = i - j + n - 1 - k, cj = n - 1 - k;
        break;
    }
    return ci >= 0 && ci < n;
}

namespace {

// Copies `count` cells, `step` apart on the Board, to consecutive line positions.
inline void copyCells(int32_t* __restrict out, const int32_t* __restrict from, int step,
                      int count) {
    for (int k = 0; k < count; ++k) out[k] = from[k * step];
}

} // namespace

int readBoardLine(const Rules& rules, const Board& board, int i, int j, int d, BorderedLine& line) {
    const int n = rules.searchWindow.side;
    int32_t* out = line.data() + LINE_OFFSET;
    const int32_t* cells = board.cells;
    // Rows and columns are copied BOARD_STRIDE cells long and diagonals start
    // from BOARD_STRIDE border cells: a fixed count is cheaper than n, and the
    // positions from n on are then set to the border as the line requires.
    switch (d) {
    case 0:
        copyCells(out, cells + boardIndex(i, 0), 1, BOARD_STRIDE);
        break;
    case 1:
        copyCells(out, cells + boardIndex(0, j), BOARD_STRIDE, BOARD_STRIDE);
        break;
    case 2: {
        // Position k holds (s - k, k), inside the window for s - n < k <= s.
        const int s = i + j;
        const int first = std::max(0, s - n + 1);
        const int last = std::min(n - 1, s);
        std::fill_n(out, BOARD_STRIDE, LINE_BORDER);
        copyCells(out + first, cells + boardIndex(s - first, first), 1 - BOARD_STRIDE,
                  last - first + 1);
        break;
    }
    default: {
        // Position k holds (e - k, n - 1 - k), inside the window for e - n < k <= e.
        const int e = i - j + n - 1;
        const int first = std::max(0, e - n + 1);
        const int last = std::min(n - 1, e);
        std::fill_n(out, BOARD_STRIDE, LINE_BORDER);
        copyCells(out + first, cells + boardIndex(e - first, n - 1 - first), -BOARD_STRIDE - 1,
                  last - first + 1);
        break;
    }
    }
    out[-2] = out[-1] = LINE_BORDER;
    out[n] = out[n + 1] = LINE_BORDER;
    return linePosition(rules, i, j, d);
}

namespace {

// Board index step from one line position to the next, per direction.
constexpr int LINE_STEP[DIRECTIONS] = {1, BOARD_STRIDE, 1 - BOARD_STRIDE, -BOARD_STRIDE - 1};

// One side of a line, the nearest cell first, as 2 bits a cell: a cell's
// value plus one (0 a -1 stone, 1 empty, 2 a +1 stone), or CELL_BEYOND for a
// cell outside the window.
constexpr int CELL_BITS = 2;
constexpr int CELL_EMPTY = 1;
constexpr int CELL_BEYOND = 3;
constexpr int SIDE_CODES = 1 << (CELL_BITS * PATTERN_SIDE_MAX);
constexpr int ALL_EMPTY = 0x155;  // CELL_EMPTY in each of the five cells
constexpr int ALL_BEYOND = 0x3FF; // CELL_BEYOND in each of the five cells

inline int readSide(const int32_t* at, int step, int reach) {
    // The code is the sum of (cell c + 1) * 4^c: the digits stay below 4, so
    // no carry crosses a cell, and the ones are added once for all cells.
    if (reach == PATTERN_SIDE_MAX) // the common case, with a fixed count
        return ALL_EMPTY + at[step] +
               4 * (at[2 * step] + 4 * (at[3 * step] + 4 * (at[4 * step] + 4 * at[5 * step])));
    int sum = 0;
    for (int c = reach; c-- > 0;) sum = 4 * sum + at[(c + 1) * step];
    const int inside = (1 << (CELL_BITS * reach)) - 1;
    return sum + (ALL_EMPTY & inside) + (ALL_BEYOND - inside); // beyond: the bits outside `inside`
}

// classifyLine's scans of one side (see SIDE_SCAN_BITS) for a stone of each
// colour, per side code, placed for scanIndex: the ahead side (towards larger
// line positions, classifyLine's right) as is, the behind side shifted up.
// Plane 0's scan is in bits 0-15, plane 1's in bits 16-31, so one add of an
// ahead and a behind term gives both colours' indexes without a carry.
constexpr int PLANE_SHIFT = 16;
constexpr auto sideTerms(bool ahead) {
    std::array<uint32_t, SIDE_CODES> terms{};
    for (int code = 0; code < SIDE_CODES; ++code) {
        for (int plane = 0; plane < 2; ++plane) {
            const int own = plane == 0 ? 2 : 0;
            int c = 0, bits = 0;
            for (; c < PATTERN_SIDE_MAX; ++c) {
                const int cell = (code >> (CELL_BITS * c)) & 3;
                if (cell != CELL_EMPTY && cell != own) break;
                const int bit = cell == own;
                bits = ahead ? bits << 1 | bit : bits | bit << c;
            }
            const int scan = 1 << c | bits;
            const uint32_t term = uint32_t(ahead ? scanIndex(0, scan) : scanIndex(scan, 0));
            terms[code] |= term << (PLANE_SHIFT * plane);
        }
    }
    return terms;
}
constexpr auto AHEAD_TERMS = sideTerms(true);
constexpr auto BEHIND_TERMS = sideTerms(false);

// The scan-indexed code table of each plane under the rule flags of `rules`.
inline const int32_t* planeTable(const Rules& rules, int plane) {
    return scanCodes[ruleTable(rules, plane == 0 ? 1 : -1)].data();
}

// The pattern codes of both colours for an ahead and a behind side code.
inline void lookUpCodes(const Rules& rules, int ahead, int behind, int32_t (&codes)[2]) {
    const uint32_t index = AHEAD_TERMS[ahead] + BEHIND_TERMS[behind];
    codes[0] = planeTable(rules, 0)[index & 0xFFFF];
    codes[1] = planeTable(rules, 1)[index >> PLANE_SHIFT];
}

// The pattern code of plane's colour for an ahead and a behind side code.
inline int32_t lookUpCode(const Rules& rules, int plane, int ahead, int behind) {
    const uint32_t index = AHEAD_TERMS[ahead] + BEHIND_TERMS[behind];
    return planeTable(rules, plane)[(index >> (PLANE_SHIFT * plane)) & 0xFFFF];
}

} // namespace

namespace {

// Window cells beyond (i, j) along direction d towards larger line positions
// (after) and towards smaller ones (before).
inline void lineReach(const Rules& rules, int i, int j, int d, int& after, int& before) {
    const int n = rules.searchWindow.side;
    switch (d) {
    case 0:
        after = n - 1 - j, before = j;
        break;
    case 1:
        after = n - 1 - i, before = i;
        break;
    case 2:
        after = std::min(n - 1 - j, i), before = std::min(j, n - 1 - i);
        break;
    default:
        after = std::min(i, j), before = std::min(n - 1 - i, n - 1 - j);
        break;
    }
}

// classifyLine's answer for a stone of plane's colour at (i, j) along
// direction d, whatever the cell itself holds.
[[gnu::always_inline]] inline int32_t classifyPlane(const Rules& rules, const Board& board, int i,
                                                    int j, int d, int plane) {
    int after, before;
    lineReach(rules, i, j, d, after, before);
    const int step = LINE_STEP[d];
    const int32_t* at = board.cells + boardIndex(i, j);
    const int ahead = readSide(at, step, std::min(after, PATTERN_SIDE_MAX));
    const int behind = readSide(at, -step, std::min(before, PATTERN_SIDE_MAX));
    return lookUpCode(rules, plane, ahead, behind);
}

} // namespace

namespace {

template <int D>
[[gnu::always_inline]] inline void classifyEmptyCellAlong(const Rules& rules, const Board& board,
                                                          int i, int j, int32_t (&codes)[2]) {
    int after, before;
    lineReach(rules, i, j, D, after, before);
    const int step = LINE_STEP[D];
    const int32_t* at = board.cells + boardIndex(i, j);
    const int ahead = readSide(at, step, std::min(after, PATTERN_SIDE_MAX));
    const int behind = readSide(at, -step, std::min(before, PATTERN_SIDE_MAX));
    lookUpCodes(rules, ahead, behind, codes);
}

} // namespace

void classifyEmptyCell(const Rules& rules, const Board& board, int i, int j, int d,
                       int32_t (&codes)[2]) {
    // One body per direction, so that its reach and cell steps fold.
    switch (d) {
    case 0:
        return classifyEmptyCellAlong<0>(rules, board, i, j, codes);
    case 1:
        return classifyEmptyCellAlong<1>(rules, board, i, j, codes);
    case 2:
        return classifyEmptyCellAlong<2>(rules, board, i, j, codes);
    default:
        return classifyEmptyCellAlong<3>(rules, board, i, j, codes);
    }
}

int32_t classifyStoneCell(const Rules& rules, const Board& board, int i, int j, int d) {
    const int32_t s = board.cells[boardIndex(i, j)];
    if (s != 1 && s != -1) return 0;
    return classifyPlane(rules, board, i, j, d, planeOf(s));
}

uint32_t classifyStoneLines(const Rules& rules, const Board& board, int i, int j) {
    const int32_t s = board.cells[boardIndex(i, j)];
    if (s != 1 && s != -1) return 0;
    const int plane = planeOf(s);
    // Constant directions let each call fold its reach and cell steps.
    uint32_t word = static_cast<uint32_t>(classifyPlane(rules, board, i, j, 0, plane));
    word = word << 4 | static_cast<uint32_t>(classifyPlane(rules, board, i, j, 1, plane));
    word = word << 4 | static_cast<uint32_t>(classifyPlane(rules, board, i, j, 2, plane));
    word = word << 4 | static_cast<uint32_t>(classifyPlane(rules, board, i, j, 3, plane));
    return word;
}

uint32_t reclassifyStoneLines(const Rules& rules, const Board& board, int i, int j, int lines,
                              uint32_t word) {
    const int32_t s = board.cells[boardIndex(i, j)];
    if (s != 1 && s != -1) return 0;
    const int plane = planeOf(s);
    // Direction d's code sits at shift 4 * (3 - d): its rank 16 bits above its count.
    const auto put = [&word](int d, int32_t code) {
        const int shift = 4 * (DIRECTIONS - 1 - d);
        word = (word & ~(0xF000Fu << shift)) | static_cast<uint32_t>(code) << shift;
    };
    if (lines & 1) put(0, classifyPlane(rules, board, i, j, 0, plane));
    if (lines & 2) put(1, classifyPlane(rules, board, i, j, 1, plane));
    if (lines & 4) put(2, classifyPlane(rules, board, i, j, 2, plane));
    if (lines & 8) put(3, classifyPlane(rules, board, i, j, 3, plane));
    return word;
}

namespace {

constexpr int DIGIT_BITS = 2;
constexpr uint64_t DIGIT_MASK = 3;
constexpr int SIDE_MASK = SIDE_CODES - 1;

// The side terms for side codes read out of a packed word: AHEAD_TERMS, and
// BEHIND_TERMS with the digits reversed (there the nearest cell is the highest
// of the five digits); one array, so that one base register reaches both.
constexpr auto packedTerms() {
    std::array<std::array<uint32_t, SIDE_CODES>, 2> terms{AHEAD_TERMS, {}};
    for (int code = 0; code < SIDE_CODES; ++code) {
        int reversed = 0;
        for (int c = 0; c < PATTERN_SIDE_MAX; ++c)
            reversed |= ((code >> (CELL_BITS * c)) & 3) << (CELL_BITS * (PATTERN_SIDE_MAX - 1 - c));
        terms[1][code] = BEHIND_TERMS[reversed];
    }
    return terms;
}
constexpr auto PACKED_TERMS = packedTerms();

// Line number and line position of window cell (i, j) for direction d.
[[gnu::always_inline]] inline void packedPlace(int i, int j, int d, int n, int& line,
                                               int& position) {
    switch (d) {
    case 0:
        line = i, position = j;
        break;
    case 1:
        line = j, position = i;
        break;
    case 2:
        line = i + j, position = j;
        break;
    default:
        line = i - j + n - 1, position = n - 1 - j;
        break;
    }
}

// Both planes' scan-table indexes (as lookUpCodes) for the cell at `position`
// of a packed line: the five digits above it are the ahead side, nearest
// lowest, and the five below it the behind side, nearest highest.
[[gnu::always_inline]] inline uint32_t packedIndexes(uint64_t word, int position) {
    const uint64_t sides = word >> (DIGIT_BITS * position); // behind at digit 0, the cell at 5
    const int behind = int(sides) & SIDE_MASK;
    const int ahead = int(sides >> (DIGIT_BITS * (PATTERN_SIDE_MAX + 1))) & SIDE_MASK;
    return PACKED_TERMS[0][ahead] + PACKED_TERMS[1][behind];
}

} // namespace

void clearPackedLines(const Rules& rules, PackedLines& packed) {
    const int n = rules.searchWindow.side;
    for (int d = 0; d < DIRECTIONS; ++d) {
        for (int line = 0; line < PACKED_LINES; ++line) {
            uint64_t word = ~uint64_t{0};
            for (int k = 0; k < n; ++k) {
                // Rows and columns from the window's side on are never read; on
                // a diagonal, position k holds a cell whose first coordinate is
                // line - k.
                const bool inside = d < 2 ? line < n : line - k >= 0 && line - k < n;
                if (inside)
                    word &= ~(uint64_t(PACKED_BEYOND ^ CELL_EMPTY)
                              << (DIGIT_BITS * (PACKED_MARGIN + k)));
            }
            packed.words[d][line] = word;
        }
    }
    packed.side = n;
}

void packCells(const Rules& rules, PackedLines& packed, const int32_t (&cells)[BOARD_CELLS]) {
    clearPackedLines(rules, packed);
    const int n = rules.searchWindow.side;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (cells[boardIndex(i, j)] != 0)
                setPackedCell(rules, packed, i, j, cells[boardIndex(i, j)]);
}

void setPackedCell(const Rules& rules, PackedLines& packed, int i, int j, int32_t value) {
    const int n = rules.searchWindow.side;
    const uint64_t digit = uint64_t(value + 1);
    for (int d = 0; d < DIRECTIONS; ++d) {
        int line, position;
        packedPlace(i, j, d, n, line, position);
        const int at = DIGIT_BITS * (PACKED_MARGIN + position);
        uint64_t& word = packed.words[d][line];
        word = (word & ~(DIGIT_MASK << at)) | digit << at;
    }
}

void classifyEmptyCellPacked(const Rules& rules, const PackedLines& packed, int i, int j,
                             unsigned directions, int32_t (&codes)[2][DIRECTIONS]) {
    const int n = rules.searchWindow.side;
    const int32_t* blackTable = planeTable(rules, 0);
    const int32_t* whiteTable = planeTable(rules, 1);
    for (int d = 0; d < DIRECTIONS; ++d) {
        if (!(directions >> d & 1)) continue;
        int line, position;
        packedPlace(i, j, d, n, line, position);
        const uint32_t index = packedIndexes(packed.words[d][line], position);
        codes[0][d] = blackTable[index & 0xFFFF];
        codes[1][d] = whiteTable[index >> PLANE_SHIFT];
    }
}
