#include "AI/patterns/lineClassifier.h"

#include "AI/patterns/patternTable.h"

int classifyLine(const Rules& rules, int p, const BorderedLine& line) {
    const int32_t* centre = line.data() + LINE_OFFSET + p;
    const int32_t s = centre[0];
    if (s != 1 && s != -1) return 0;

    // Scan each side up to five cells, stopping before the first cell that is
    // neither own nor empty (an opponent stone or the border): with s = +-1,
    // v * s is 1 for an own stone, 0 for an empty cell, anything else blocks.
    int c = 0, right = 0;
    while (c < PATTERN_SIDE_MAX) {
        const uint32_t t = static_cast<uint32_t>(centre[c + 1] * s);
        if (t > 1) break;
        right = right << 1 | static_cast<int>(t);
        ++c;
    }
    int f = 0, left = 0;
    while (f < PATTERN_SIDE_MAX) {
        const uint32_t t = static_cast<uint32_t>(centre[-f - 1] * s);
        if (t > 1) break;
        left |= static_cast<int>(t) << f;
        ++f;
    }

    // Under Renju only the first player's overlines fail to win.
    const int table = int(rules.exactFive) | (int(rules.renjuRule) & int(s == 1));
    const uint8_t b = patternTable[table][patternIndex(f, c, left << c | right)];
    return (b >> 4) << 16 | (b & 0xF);
}
