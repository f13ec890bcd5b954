#include "AI/patterns/boardLines.h"

#include "AI/patterns/patternTable.h"
#include "protocol/settings.h"

#include <algorithm>
#include <bit>

int linePosition(int i, int j, int d) {
    switch (d) {
    case 0:
        return j;
    case 1:
        return i;
    case 2:
        return j;
    default:
        return searchWindow.side - 1 - j;
    }
}

bool lineCell(int i, int j, int d, int k, int& ci, int& cj) {
    const int n = searchWindow.side;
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

int readBoardLine(const Board& board, int i, int j, int d, BorderedLine& line) {
    const int n = searchWindow.side;
    int32_t* out = line.data() + LINE_OFFSET;
    out[-2] = out[-1] = LINE_BORDER;
    out[n] = out[n + 1] = LINE_BORDER;
    const int32_t* cells = board.cells;
    switch (d) {
    case 0: {
        const int32_t* row = cells + boardIndex(i, 0);
        for (int k = 0; k < n; ++k) out[k] = row[k];
        return j;
    }
    case 1: {
        const int32_t* column = cells + boardIndex(0, j);
        for (int k = 0; k < n; ++k) out[k] = column[k * BOARD_STRIDE];
        return i;
    }
    case 2: {
        // Position k holds (s - k, k), inside the window for s - n < k <= s.
        const int s = i + j;
        const int first = std::max(0, s - n + 1);
        const int last = std::min(n - 1, s);
        const int32_t* at = cells + boardIndex(s - first, first);
        for (int k = 0; k < first; ++k) out[k] = LINE_BORDER;
        for (int k = first; k <= last; ++k, at += 1 - BOARD_STRIDE) out[k] = *at;
        for (int k = last + 1; k < n; ++k) out[k] = LINE_BORDER;
        return j;
    }
    default: {
        // Position k holds (e - k, n - 1 - k), inside the window for e - n < k <= e.
        const int e = i - j + n - 1;
        const int first = std::max(0, e - n + 1);
        const int last = std::min(n - 1, e);
        const int32_t* at = cells + boardIndex(e - first, n - 1 - first);
        for (int k = 0; k < first; ++k) out[k] = LINE_BORDER;
        for (int k = first; k <= last; ++k, at -= BOARD_STRIDE + 1) out[k] = *at;
        for (int k = last + 1; k < n; ++k) out[k] = LINE_BORDER;
        return n - 1 - j;
    }
    }
}

namespace {

// Board index step from one line position to the next, per direction.
constexpr int LINE_STEP[DIRECTIONS] = {1, BOARD_STRIDE, 1 - BOARD_STRIDE, -BOARD_STRIDE - 1};

// The cells of one side of a line, up to `reach` of them (the window's edge
// plays the border), as masks with the first cell in bit 0.
struct SideCells {
    int black = 0, white = 0;
};

inline SideCells readSide(const int32_t* at, int step, int reach) {
    SideCells side;
    for (int c = 0; c < reach; ++c) {
        const int32_t v = at[(c + 1) * step];
        side.black |= int(v > 0) << c;
        side.white |= int(v < 0) << c;
    }
    return side;
}

// The first `length` bits of `bits` in reverse order.
constexpr uint8_t REVERSED5[32] = {0, 16, 8, 24, 4, 20, 12, 28, 2, 18, 10, 26, 6, 22, 14, 30,
                                   1, 17, 9, 25, 5, 21, 13, 29, 3, 19, 11, 27, 7, 23, 15, 31};
inline int reverseBits(int bits, int length) {
    return REVERSED5[bits] >> (PATTERN_SIDE_MAX - length);
}

inline int32_t lookUpCode(int table, int f, int left, int c, int right) {
    const uint8_t b = patternTable[table][patternIndex(f, c, left << c | right)];
    return (b >> 4) << 16 | (b & 0xF);
}

} // namespace

void classifyEmptyCell(const Board& board, int i, int j, int d, int32_t (&codes)[2]) {
    const int n = searchWindow.side;
    // Window cells beyond (i, j) towards larger line positions, and towards smaller ones.
    int after, before;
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
    const int step = LINE_STEP[d];
    const int32_t* at = board.cells + boardIndex(i, j);
    const int reachAfter = std::min(after, PATTERN_SIDE_MAX);
    const int reachBefore = std::min(before, PATTERN_SIDE_MAX);
    const SideCells ahead = readSide(at, step, reachAfter);
    const SideCells behind = readSide(at, -step, reachBefore);
    // As classifyLine scans: each side up to its reach, stopping before the
    // first opponent stone; the cells after the stone give the pattern's low
    // bits with the nearest cell highest, the cells before it the high bits
    // with the nearest cell lowest.
    auto code = [&](int table, int aheadOwn, int aheadOther, int behindOwn, int behindOther) {
        const int c = std::countr_zero(unsigned(aheadOther | 1 << reachAfter));
        const int f = std::countr_zero(unsigned(behindOther | 1 << reachBefore));
        const int right = reverseBits(aheadOwn & ((1 << c) - 1), c);
        const int left = behindOwn & ((1 << f) - 1);
        return lookUpCode(table, f, left, c, right);
    };
    // Under Renju only the first player's overlines fail to win.
    codes[0] =
        code(int(exactFive) | int(renjuRule), ahead.black, ahead.white, behind.black, behind.white);
    codes[1] = code(int(exactFive), ahead.white, ahead.black, behind.white, behind.black);
}
