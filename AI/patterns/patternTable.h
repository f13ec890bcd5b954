// The two constant pattern tables behind the line classifier, generated at
// compile time from the table rule: the free table (five or more wins) and the
// exact table (only exactly five wins), and the same entries as pattern codes
// indexed by the two sides' scans. Read by classifyLine and the Board line
// reading; owns no state.
#pragma once
#include <array>
#include <cstdint>

// One configuration: an own stone at the centre, f cells on its left and c on
// its right (0..5 each), and the own stones among them as the bit pattern P
// read left to right with the centre left out (the rightmost cell is bit 0).
constexpr int PATTERN_SIDE_MAX = 5;
constexpr int PATTERN_TABLE_SIZE = 3969; // 63 x 63 configurations
constexpr int FREE_TABLE = 0;
constexpr int EXACT_TABLE = 1;

// Entries are rank << 4 | count; the free table comes first.
using PatternTable = std::array<std::array<uint8_t, PATTERN_TABLE_SIZE>, 2>;

// Configurations with the same f lie together, within them those with the
// same c, and within those the patterns in order.
constexpr int patternIndex(int f, int c, int pattern) {
    return ((1 << c) + 62) * (1 << f) - 63 + pattern;
}

extern const PatternTable patternTable;

// A side's scan: 1 << k | own, for the k cells (0..5) passed up to the first
// blocked one, `own` their own stones; on the right the nearest cell is the
// highest bit of `own` (as in P), on the left the lowest. Always 1..63.
constexpr int SIDE_SCAN_BITS = 6;
constexpr int SCAN_TABLE_SIZE = 1 << (2 * SIDE_SCAN_BITS);

// patternTable's entries as pattern codes (rank << 16 | count), indexed by
// leftScan << SIDE_SCAN_BITS | rightScan; entries of scan 0 are unused (0).
using ScanCodeTable = std::array<std::array<int32_t, SCAN_TABLE_SIZE>, 2>;

constexpr int scanIndex(int leftScan, int rightScan) {
    return leftScan << SIDE_SCAN_BITS | rightScan;
}

extern const ScanCodeTable scanCodes;
