/*
 * Checks the precomputed pattern tables and the function that indexes them: how often each byte
 * occurs, sample entries, one-to-one indexing, left-right symmetry and a hash over the full
 * contents. The tests share no mutable state, so their order does not matter. The symmetry test
 * uses indices without a range check and relies on what the coverage test establishes.
 */
#include "AI/patterns/patternTable.h"

#include <gtest/gtest.h>

#include <map>

TEST(PatternTable, ByteDistributionMatchesTheRule) {
    struct Count {
        int byte, free, exact;
    };
    const Count expected[] = {
        {0x00, 49, 524},  {0x11, 9, 9},     {0x21, 30, 51},   {0x31, 126, 172},
        {0x41, 261, 304}, {0x51, 653, 780}, {0x61, 618, 404}, {0x71, 996, 888},
        {0x72, 190, 68},  {0x81, 396, 128}, {0xA1, 641, 320}, {0xC1, 0, 321},
    };
    std::map<int, int> counted[2];
    for (int t = 0; t < 2; ++t)
        for (uint8_t b : patternTable[t]) ++counted[t][b];
    // These sum the expected counts, not the counted ones. Once each listed count matches, a sum
    // equal to the table size leaves no entry for another byte.
    int total[2] = {0, 0};
    for (const Count& e : expected) {
        // operator[] yields 0 for a byte that never occurred, which is what the 0xC1 row needs
        // here.
        EXPECT_EQ(counted[FREE_TABLE][e.byte], e.free) << std::hex << e.byte;
        EXPECT_EQ(counted[EXACT_TABLE][e.byte], e.exact) << std::hex << e.byte;
        total[0] += e.free;
        total[1] += e.exact;
    }
    // No byte outside the list occurs.
    EXPECT_EQ(total[0], PATTERN_TABLE_SIZE);
    EXPECT_EQ(total[1], PATTERN_TABLE_SIZE);
}

TEST(PatternTable, SampleEntries) {
    // f and c are the numbers of cells left and right of '*'. The pattern reads those cells left
    // to right, skipping '*', with X as 1 and the leftmost cell as the highest bit: ".X..*" gives
    // 0b0100.
    struct Sample {
        const char* configuration;
        int f, c, pattern, index, free, exact;
    };
    const Sample samples[] = {
        {"O*O", 0, 0, 0b0, 0, 0x00, 0x00},
        {"O*....O", 0, 4, 0b0, 15, 0x11, 0x11},
        {"O.*...O", 1, 3, 0b0, 77, 0x11, 0x11},
        {"O.*XXX.O", 1, 4, 0b1110, 107, 0x81, 0x81},
        {"OX*XXXXO", 1, 4, 0b11111, 124, 0xA1, 0xC1},
        {"OX.*XX.XO", 2, 4, 0b101101, 294, 0x72, 0x72},
        {"O..*X.X..?", 2, 5, 0b10100, 333, 0x61, 0x61},
        {"O..*XX.XX?", 2, 5, 0b11011, 340, 0x71, 0x61},
        {"O.X*XX.XX?", 2, 5, 0b111011, 372, 0x81, 0x71},
        {"O.X.*X.XXX?", 3, 5, 0b1010111, 776, 0x71, 0x51},
        {"O.X..*O", 4, 0, 0b100, 949, 0x31, 0x31},
        {"?.XXXX*.O", 5, 1, 0b11110, 2015, 0xA1, 0xA1},
        {"?XXXXX*.O", 5, 1, 0b111110, 2047, 0xA1, 0xC1},
        {"?.....*.....?", 5, 5, 0b0, 2945, 0x21, 0x21},
        {"?XXXXX*XXXXX?", 5, 5, 0b1111111111, 3968, 0xA1, 0xC1},
    };
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.configuration);
        EXPECT_EQ(patternIndex(s.f, s.c, s.pattern), s.index);
        EXPECT_EQ(patternTable[FREE_TABLE][s.index], s.free);
        EXPECT_EQ(patternTable[EXACT_TABLE][s.index], s.exact);
    }
}

TEST(PatternTable, IndexCoversEveryConfigurationOnce) {
    std::vector<int> seen(PATTERN_TABLE_SIZE, 0);
    for (int f = 0; f <= PATTERN_SIDE_MAX; ++f)
        for (int c = 0; c <= PATTERN_SIDE_MAX; ++c)
            for (int pattern = 0; pattern < 1 << (f + c); ++pattern) {
                const int index = patternIndex(f, c, pattern);
                // ASSERT, not EXPECT: a bad index must end the test before it writes outside seen.
                ASSERT_GE(index, 0);
                ASSERT_LT(index, PATTERN_TABLE_SIZE);
                ++seen[index];
            }
    for (int index = 0; index < PATTERN_TABLE_SIZE; ++index) EXPECT_EQ(seen[index], 1) << index;
}

TEST(PatternTable, MirroredConfigurationsAgree) {
    for (int f = 0; f <= PATTERN_SIDE_MAX; ++f)
        for (int c = 0; c <= PATTERN_SIDE_MAX; ++c)
            for (int pattern = 0; pattern < 1 << (f + c); ++pattern) {
                int mirrored = 0;
                // Bit b moves to f + c - 1 - b: with f = 4 and c = 0, 0b0100 becomes 0b0010,
                // looked up with the sides swapped.
                for (int b = 0; b < f + c; ++b) mirrored |= (pattern >> b & 1) << (f + c - 1 - b);
                for (int t = 0; t < 2; ++t)
                    ASSERT_EQ(patternTable[t][patternIndex(f, c, pattern)],
                              patternTable[t][patternIndex(c, f, mirrored)])
                        << "table " << t << " f " << f << " c " << c << " pattern " << pattern;
            }
}

TEST(PatternTable, BothTablesEqualAnIndependentBuildOfTheRule) {
    // FNV-1a over the free table then the exact table, as a separate generator
    // written straight from the table rule (recursing over cell strings, not
    // bit masks) produced them. A change that keeps the byte counts but moves
    // entries shows up here.
    uint32_t hash = 2166136261u;
    // Order matters: swapping the tables changes the hash. The unsigned product wraps modulo 2^32,
    // as FNV-1a requires.
    for (const auto& table : patternTable)
        for (uint8_t b : table) hash = (hash ^ b) * 16777619u;
    EXPECT_EQ(hash, 0x1aa457fcu);
}
