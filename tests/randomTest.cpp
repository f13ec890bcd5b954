/*
 * Pins the draw sequence for seed 1, bounds ten thousand draws to 0..RANDOM_MAX and checks that
 * searchSeed returns a fixed seed while one is set.
 */
#include "AI/random.h"

#include <gtest/gtest.h>

TEST(Random, MatchesThePortableGeneratorSequence) {
    // First draws of the classic generator seeded with 1.
    seedRandom(1);
    EXPECT_EQ(drawRandom(), 16838);
    EXPECT_EQ(drawRandom(), 5758);
    EXPECT_EQ(drawRandom(), 10113);
}

TEST(Random, DrawsStayInFifteenBits) {
    seedRandom(123456789u);
    for (int k = 0; k < 10000; ++k) {
        const int r = drawRandom();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, RANDOM_MAX);
    }
}

TEST(Random, FixedSeedOverridesTheClock) {
    setFixedSeed(42);
    EXPECT_EQ(searchSeed(), 42u);
    clearFixedSeed();
}
