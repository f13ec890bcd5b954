#include "AI/patterns/lineClassifier.h"

#include "AI/patterns/patternTable.h"
#include "protocol/settings.h"

int classifyLine(int p, const BorderedLine& line) {
    const int32_t* centre = line.data() + LINE_OFFSET + p;
    const int32_t s = centre[0];
    if (s != 1 && s != -1) return 0;

    // Scan each side up to five cells, stopping before the first cell that is
    // neither own nor empty (an opponent stone or the border).
    int c = 0, right = 0;
    while (c < PATTERN_SIDE_MAX) {
        const int32_t v = centre[c + 1];
        if (v != s && v != 0) break;
        right = right << 1 | int(v == s);
        ++c;
    }
    int f = 0, left = 0;
    while (f < PATTERN_SIDE_MAX) {
        const int32_t v = centre[-f - 1];
        if (v != s && v != 0) break;
        left |= int(v == s) << f;
        ++f;
    }

    // Under Renju only the first player's overlines fail to win.
    const bool exact = exactFive || (renjuRule && s == 1);
    const uint8_t b =
        patternTable[exact ? EXACT_TABLE : FREE_TABLE][patternIndex(f, c, left << c | right)];
    return (b >> 4) << 16 | (b & 0xF);
}
