/*
 * Checks the match statistics worked out from counts of wins, losses and draws, the conversion
 * between score and Elo, and the text an Elo is shown as. A table of results runs through the
 * estimate, the likelihood of superiority and the draw ratio, with infinities compared apart from
 * finite figures. Later tests cover counts that give no estimate, scores at and outside the ends
 * of 0 to 1, and the adding of counts.
 */
#include "manager/elo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace manager {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double TOLERANCE = 1e-9;

// Equal within TOLERANCE, or the same infinity.
void expectValue(double actual, double expected, const char* what) {
    // EXPECT_NEAR cannot match two infinities, because their difference is NaN and no tolerance
    // admits that.
    if (std::isinf(expected))
        EXPECT_EQ(actual, expected) << what;
    else
        EXPECT_NEAR(actual, expected, TOLERANCE) << what;
}

// Expected values computed apart from this code (40-digit arithmetic on the same formulas).
TEST(TrinomialElo, MatchesHandComputedCases) {
    struct Case {
        Wdl wdl;
        double score, elo, low, high, los, draws;
    };
    // The score counts a draw as half a win: 123-97-280 gives (123 + 140) / 500 = 0.526. Draws
    // leave the likelihood of superiority alone: 1-0-1 gives the normal distribution at (1 - 0) /
    // sqrt(1 + 0) = 1, which is 0.8413.
    const Case cases[] = {
        {{10, 10, 10}, 0.5, 0.0, -104.55786329401, 104.55786329401, 0.5, 1.0 / 3},
        {{50, 10, 20},
         0.75,
         190.848501887865,
         125.012602740166,
         272.360382579886,
         0.999999879121806,
         0.25},
        {{123, 97, 280},
         0.526,
         18.0829609918616,
         -2.07178230476187,
         38.3601756859921,
         0.960192099269943,
         0.56},
        {{3, 5, 0},
         0.375,
         -88.7394998465425,
         -554.240650004935,
         155.944164838941,
         0.239750061093477,
         0.0},
        // The score's interval reaches past 1: its upper end is +inf.
        {{1, 0, 1}, 0.75, 190.848501887865, -67.8894099119047, INF, 0.841344746068543, 0.5},
        // No variance: all wins, all losses, all draws.
        {{10, 0, 0}, 1.0, INF, INF, INF, 0.999217298870999, 0.0},
        {{0, 10, 0}, 0.0, -INF, -INF, -INF, 0.000782701129001275, 0.0},
        {{0, 0, 7}, 0.5, 0.0, 0.0, 0.0, 0.5, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wdl.wins << "-" << c.wdl.losses << "-" << c.wdl.draws);
        const EloEstimate e = trinomialElo(c.wdl);
        expectValue(e.score, c.score, "score");
        expectValue(e.elo, c.elo, "elo");
        expectValue(e.eloLow, c.low, "low");
        expectValue(e.eloHigh, c.high, "high");
        expectValue(likelihoodOfSuperiority(c.wdl), c.los, "los");
        expectValue(drawRatio(c.wdl), c.draws, "draw ratio");
    }
}

TEST(TrinomialElo, NoGamesOrNegativeCountsGiveNaN) {
    // The last two have a negative count although their totals are 4 and 0, so a check of the
    // total alone would let the second through.
    for (const Wdl& r : {Wdl{0, 0, 0}, Wdl{-1, 2, 3}, Wdl{5, -5, 0}}) {
        const EloEstimate e = trinomialElo(r);
        EXPECT_TRUE(std::isnan(e.score) && std::isnan(e.elo) && std::isnan(e.eloLow) &&
                    std::isnan(e.eloHigh));
        EXPECT_TRUE(std::isnan(drawRatio(r)));
    }
    // With no games neither side is ahead, so this is an even 0.5 where the other figures are NaN.
    EXPECT_EQ(likelihoodOfSuperiority(Wdl{0, 0, 0}), 0.5);
    EXPECT_TRUE(std::isnan(likelihoodOfSuperiority(Wdl{-1, 0, 0})));
}

TEST(EloConversion, LogisticBothWays) {
    EXPECT_NEAR(eloFromScore(0.75), 190.848501887865, TOLERANCE);
    EXPECT_NEAR(eloFromScore(0.25), -190.848501887865, TOLERANCE);
    // A score of 10/11 is odds of 10 to 1, and 400 * log10(10) is 400.
    EXPECT_NEAR(eloFromScore(10.0 / 11), 400.0, TOLERANCE);
    EXPECT_NEAR(scoreFromElo(5), 0.507195081709051, TOLERANCE);
    EXPECT_EQ(eloFromScore(1.0), INF);
    EXPECT_EQ(eloFromScore(0.0), -INF);
    EXPECT_TRUE(std::isnan(eloFromScore(1.5)));
    EXPECT_TRUE(std::isnan(eloFromScore(std::nan(""))));
    for (double elo : {-600.0, -35.5, 0.0, 12.25, 800.0})
        EXPECT_NEAR(eloFromScore(scoreFromElo(elo)), elo, 1e-9);
}

TEST(EloText, SignsInfinitiesAndRounding) {
    EXPECT_EQ(eloText(190.848501887865), "+190.85");
    EXPECT_EQ(eloText(-12.0), "-12.00");
    // A value that rounds to zero loses its minus sign, so "-0.00" is never expected.
    EXPECT_EQ(eloText(-0.001), "0.00");
    EXPECT_EQ(eloText(0.0), "0.00");
    EXPECT_EQ(eloText(18.08296, 1), "+18.1");
    EXPECT_EQ(eloText(INF), "+inf");
    EXPECT_EQ(eloText(-INF), "-inf");
    EXPECT_EQ(eloText(std::nan("")), "nan");
}

TEST(Wdl, AddsCounts) {
    Wdl a{1, 2, 3};
    a += Wdl{10, 20, 30};
    EXPECT_EQ(a, (Wdl{11, 22, 33}));
    EXPECT_EQ(games(a), 66);
}

} // namespace
} // namespace manager
