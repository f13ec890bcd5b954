#include "manager/pentanomial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace manager {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double TOLERANCE = 1e-9;

void expectValue(double actual, double expected, const char* what) {
    if (std::isinf(expected))
        EXPECT_EQ(actual, expected) << what;
    else
        EXPECT_NEAR(actual, expected, TOLERANCE) << what;
}

// Expected values computed apart from this code (40-digit arithmetic on the same formulas).
TEST(PentanomialElo, MatchesHandComputedCases) {
    struct Case {
        Pentanomial pairs;
        double score, elo, low, high;
    };
    const Case cases[] = {
        {{{5, 10, 20, 30, 15}}, 0.625, 88.7394998465425, 44.5412409570652, 135.95854112296},
        {{{12, 61, 140, 70, 17}},
         0.515833333333333,
         11.0058066519149,
         -6.79214610815868,
         28.8617412228344},
        {{{0, 3, 0, 1, 0}}, 0.375, -88.7394998465425, -284.434656757426, 61.1987098006031},
        // Every pair split 1-1: no variance, a zero-width interval.
        {{{0, 0, 10, 0, 0}}, 0.5, 0.0, 0.0, 0.0},
        {{{0, 0, 0, 0, 4}}, 1.0, INF, INF, INF},
        {{{2, 0, 0, 0, 0}}, 0.0, -INF, -INF, -INF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.pairs.count[0] << "," << c.pairs.count[1] << "," << c.pairs.count[2]
                     << "," << c.pairs.count[3] << "," << c.pairs.count[4]);
        const EloEstimate e = pentanomialElo(c.pairs);
        expectValue(e.score, c.score, "score");
        expectValue(e.elo, c.elo, "elo");
        expectValue(e.eloLow, c.low, "low");
        expectValue(e.eloHigh, c.high, "high");
    }
}

TEST(PentanomialElo, NoPairsOrNegativeCountsGiveNaN) {
    for (const Pentanomial& p : {Pentanomial{}, Pentanomial{{1, 2, -1, 0, 0}}}) {
        const EloEstimate e = pentanomialElo(p);
        EXPECT_TRUE(std::isnan(e.score) && std::isnan(e.elo) && std::isnan(e.eloLow) &&
                    std::isnan(e.eloHigh));
    }
}

// A pair whose games cancel (a win and a loss) lies at the mean of an even match, so many
// split pairs give a narrower interval than the same games counted one by one.
TEST(PentanomialElo, CorrelatedPairsNarrowTheInterval) {
    // 2 pairs lost twice, 4 lost and drawn, 30 won and lost, 6 won and drawn, 3 won twice.
    const EloEstimate pairs = pentanomialElo(Pentanomial{{2, 4, 30, 6, 3}});
    const Wdl games{30 + 6 + 2 * 3, 2 * 2 + 4 + 30, 4 + 6};
    const EloEstimate single = trinomialElo(games);
    EXPECT_NEAR(pairs.score, single.score, TOLERANCE);
    EXPECT_LT(pairs.eloHigh - pairs.eloLow, single.eloHigh - single.eloLow);
}

TEST(Pentanomial, AddsCounts) {
    Pentanomial a{{1, 2, 3, 4, 5}};
    a += Pentanomial{{10, 0, 10, 0, 10}};
    EXPECT_EQ(a, (Pentanomial{{11, 2, 13, 4, 15}}));
    EXPECT_EQ(pairs(a), 45);
}

} // namespace
} // namespace manager
