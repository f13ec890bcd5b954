#include "AI/patterns/patternTable.h"

#include "AI/patterns/lineClassifier.h"

namespace {

using Table = std::array<uint8_t, PATTERN_TABLE_SIZE>;

constexpr uint8_t entryByte(int rank, int count) {
    return static_cast<uint8_t>(rank << 4 | count);
}

// One configuration as a mask of its own stones, centre included: with c cells
// on the right, bit c is the centre, bits below it the right cells (bit c - k
// is the k-th cell to the right), bits above it the left cells. Bits at n and
// beyond, and below 0, are blocked or unseen.
struct Configuration {
    int own;
    int n;      // f + 1 + c cells
    int centre; // c

    constexpr bool isOwn(int b) const { return b >= 0 && b < n && (own >> b & 1); }
    constexpr bool isEmpty(int b) const { return b >= 0 && b < n && !(own >> b & 1); }
};

struct Run {
    int low, high; // lowest and highest bit of the run through the centre
    constexpr int length() const { return high - low + 1; }
};

constexpr Run runThroughCentre(const Configuration& conf) {
    Run run{conf.centre, conf.centre};
    while (conf.isOwn(run.low - 1)) --run.low;
    while (conf.isOwn(run.high + 1)) ++run.high;
    return run;
}

constexpr bool isFive(int length, bool exact) {
    return exact ? length == 5 : length >= 5;
}

// Whether an own stone on cell b, which adjoins the run, makes a five.
constexpr bool completes(const Configuration& conf, const Run& run, int b, bool exact) {
    if (!conf.isEmpty(b)) return false;
    const int step = b < run.low ? -1 : 1;
    int length = run.length() + 1;
    for (int k = b + step; conf.isOwn(k); k += step) ++length;
    return isFive(length, exact);
}

// The entry of one configuration. Adding a stone gives a larger pattern in the
// same (f, c) block, so the entries looked ahead to are already in `table`.
constexpr uint8_t entryOf(const Table& table, int f, int c, int pattern, bool exact) {
    const int lowMask = (1 << c) - 1;
    const Configuration conf{(pattern & ~lowMask) << 1 | 1 << c | (pattern & lowMask), f + 1 + c,
                             c};
    const Run run = runThroughCentre(conf);
    if (isFive(run.length(), exact)) return entryByte(FIVE, 1);
    if (exact && run.length() >= 6) return entryByte(OVERLINE, 1);

    const bool lowCompletes = completes(conf, run, run.low - 1, exact);
    const bool highCompletes = completes(conf, run, run.high + 1, exact);
    if (lowCompletes || highCompletes) {
        if (run.length() == 4 && lowCompletes && highCompletes) return entryByte(OPEN_FOUR, 1);
        return entryByte(FOUR, int(lowCompletes) + int(highCompletes));
    }

    int best = NONE;
    bool openAhead = false; // some FOUR move leaves a four open at the new stone's end
    for (int b = 0; b < conf.n; ++b) {
        if (!conf.isEmpty(b)) continue;
        const int next = pattern | 1 << (b > c ? b - 1 : b);
        const int rank = table[patternIndex(f, c, next)] >> 4;
        if (rank == FIVE || rank == OVERLINE) continue;
        if (rank > best) best = rank;
        if (rank != FOUR || openAhead) continue;
        // In the exact table a four whose far end only reaches an overline is
        // still an open threat on the side of the new stone.
        const Configuration after{conf.own | 1 << b, conf.n, c};
        const Run four = runThroughCentre(after);
        if (four.length() != 4 || (b != four.low && b != four.high)) continue;
        if (!after.isEmpty(four.low - 1) || !after.isEmpty(four.high + 1)) continue;
        const int beside = b == four.low ? four.low - 1 : four.high + 1;
        openAhead = completes(after, four, beside, exact);
    }
    switch (best) {
    case OPEN_FOUR:
        return entryByte(OPEN_THREE, 1);
    case FOUR:
        return entryByte(openAhead ? OPEN_THREE : THREE, 1);
    case OPEN_THREE:
        return entryByte(OPEN_TWO, 1);
    case THREE:
        return entryByte(TWO, 1);
    case OPEN_TWO:
        return entryByte(OPEN_ONE, 1);
    case TWO:
        return entryByte(ONE, 1);
    default:
        return entryByte(NONE, 0);
    }
}

constexpr Table buildTable(bool exact) {
    Table table{};
    for (int f = 0; f <= PATTERN_SIDE_MAX; ++f)
        for (int c = 0; c <= PATTERN_SIDE_MAX; ++c)
            for (int pattern = (1 << (f + c)) - 1; pattern >= 0; --pattern)
                table[patternIndex(f, c, pattern)] = entryOf(table, f, c, pattern, exact);
    return table;
}

// Each table is its own constant evaluation, which keeps every compiler well
// inside its evaluation step limit.
constexpr Table freeTable = buildTable(false);
constexpr Table exactTable = buildTable(true);

// With (1 << f | left) and (1 << c | right) the index needs no multiply: the
// hot path adds two per-side table terms and reads the code in one load.
constexpr std::array<int32_t, SCAN_TABLE_SIZE> scanCodesOf(const Table& table) {
    std::array<int32_t, SCAN_TABLE_SIZE> codes{};
    for (int f = 0; f <= PATTERN_SIDE_MAX; ++f)
        for (int c = 0; c <= PATTERN_SIDE_MAX; ++c)
            for (int left = 0; left < 1 << f; ++left)
                for (int right = 0; right < 1 << c; ++right) {
                    const uint8_t b = table[patternIndex(f, c, left << c | right)];
                    codes[scanIndex(1 << f | left, 1 << c | right)] = (b >> 4) << 16 | (b & 0xF);
                }
    return codes;
}

} // namespace

constexpr PatternTable patternTable{freeTable, exactTable};
constexpr ScanCodeTable scanCodes{scanCodesOf(freeTable), scanCodesOf(exactTable)};
