/*
 * Checks the sequential probability ratio test from the likelihood ratio up to the verdict.
 * sprtTrinomial takes single games and sprtPentanomial takes pairs; both turn the counts into an
 * LLR and compare it with two bounds derived from alpha and beta. Parameters or counts that cannot
 * be used give NaN, and NaN leads to the verdict to continue, so bad input never ends a run.
 */
#include "manager/sprt.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

namespace manager {
namespace {

// Absolute, not relative: the expected values run from about 0.0002 to 21.6 in size, and each must
// agree to nine decimals.
constexpr double TOLERANCE = 1e-9;

// The LLRs below were computed apart from this code with 40-digit arithmetic: the trinomial
// ones by maximising the likelihood directly over the one free probability left by the
// constraint, the pentanomial ones by maximising the dual sum n_k log(1 + lambda d_k) over the
// closed range of lambda by golden section.
TEST(SprtTrinomial, MatchesHandComputedLlr) {
    // Counts stand in the order wins, losses, draws. On the logistic scale 0 Elo is a score s0 of
    // 0.5 and 5 Elo a score s1 of about 0.5072.
    struct Case {
        Wdl wdl;
        double elo0, elo1, llr;
    };
    const Case cases[] = {
        {{10, 10, 10}, 0, 5, -0.00465958995368994},
        {{123, 97, 280}, 0, 5, 0.733394512622911},
        {{1200, 1000, 2800}, 0, 5, 5.3683545330525},
        {{300, 500, 700}, -10, 10, -21.5733201805902},
        {{1, 1, 0}, 0, 5, -0.000207098246561249},
        // Outcomes missing: the constrained maximum puts mass on an unseen win or loss.
        {{0, 0, 100}, 0, 5, -1.44947059544934}, // 100 log(2 (1 - s1))
        {{5, 0, 10}, 0, 5, 0.214314115618982},
        {{20, 0, 0}, 0, 5, 0.285752154158643}, // 20 log(s1 / s0)
        {{0, 0, 0}, 0, 5, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wdl.wins << "-" << c.wdl.losses << "-" << c.wdl.draws);
        const SprtResult r = sprtTrinomial({c.elo0, c.elo1, 0.05, 0.05}, c.wdl);
        EXPECT_NEAR(r.llr, c.llr, TOLERANCE);
    }
}

// Counts run from two losses to two wins. The middle bucket scores one half like a draw, so 50
// such pairs give -0.7247, exactly half of what 100 draws give in the trinomial table.
TEST(SprtPentanomial, MatchesHandComputedLlr) {
    struct Case {
        Pentanomial pairs;
        double elo0, elo1, llr;
    };
    const Case cases[] = {
        {{{5, 10, 20, 30, 15}}, 0, 5, 0.7043809563641},
        {{{12, 61, 140, 70, 17}}, 0, 5, 0.514532147589844},
        {{{100, 610, 1400, 700, 170}}, -5, 5, 16.5682784009733},
        {{{30, 600, 1400, 620, 20}}, 0, 5, -2.08128689560939},
        {{{0, 10, 30, 10, 0}}, 0, 5, -0.0517425842491582},
        {{{0, 0, 50, 0, 0}}, 0, 5, -0.72473529772467},
        {{{0, 0, 0, 10, 20}}, 0, 5, 0.428628231237965},
        {{{0, 0, 40, 60, 0}}, 0, 5, 1.42876077079322},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.pairs.count[0] << "," << c.pairs.count[1] << "," << c.pairs.count[2]
                     << "," << c.pairs.count[3] << "," << c.pairs.count[4]);
        EXPECT_NEAR(sprtPentanomial({c.elo0, c.elo1, 0.05, 0.05}, c.pairs).llr, c.llr, TOLERANCE);
    }
}

TEST(Sprt, BoundsAndDecision) {
    const SprtParameters defaults;
    EXPECT_EQ(defaults.elo0, 0.0);
    EXPECT_EQ(defaults.elo1, 5.0);
    // The lower bound is log(beta / (1 - alpha)) and the upper one log((1 - beta) / alpha). With
    // both errors at 0.05 they are log(0.05 / 0.95) and its negative.
    EXPECT_NEAR(sprtLowerBound(defaults), -2.94443897916644, TOLERANCE);
    EXPECT_NEAR(sprtUpperBound(defaults), 2.94443897916644, TOLERANCE);
    // Unequal errors show which one goes where: log(0.1 / 0.95) is -2.2513 and log(0.9 / 0.05) is
    // 2.8904. Swapping alpha and beta would change both.
    const SprtParameters skewed{0, 5, 0.05, 0.1};
    EXPECT_NEAR(sprtLowerBound(skewed), -2.2512917986065, TOLERANCE);
    EXPECT_NEAR(sprtUpperBound(skewed), 2.89037175789616, TOLERANCE);

    const double upper = sprtUpperBound(defaults), lower = sprtLowerBound(defaults);
    // Both bounds are inclusive: an LLR exactly on a bound already decides.
    EXPECT_EQ(sprtDecision(defaults, upper), SprtDecision::acceptH1);
    EXPECT_EQ(sprtDecision(defaults, lower), SprtDecision::acceptH0);
    EXPECT_EQ(sprtDecision(defaults, 0.0), SprtDecision::continuing);
    EXPECT_EQ(sprtDecision(defaults, std::nan("")), SprtDecision::continuing);

    const SprtResult h1 = sprtTrinomial(defaults, Wdl{1200, 1000, 2800});
    EXPECT_EQ(h1.decision, SprtDecision::acceptH1);
    // Compared exactly, since the result must carry the very bounds that the two functions return.
    EXPECT_EQ(h1.upper, upper);
    EXPECT_EQ(h1.lower, lower);
    // The table above gives -21.57 for these counts, far below the lower bound of -2.94.
    EXPECT_EQ(sprtTrinomial({-10, 10, 0.05, 0.05}, Wdl{300, 500, 700}).decision,
              SprtDecision::acceptH0);
    EXPECT_EQ(sprtPentanomial(defaults, Pentanomial{{5, 10, 20, 30, 15}}).decision,
              SprtDecision::continuing);
    EXPECT_STREQ(sprtDecisionName(SprtDecision::acceptH1), "H1");
    EXPECT_STREQ(sprtDecisionName(SprtDecision::acceptH0), "H0");
    EXPECT_STREQ(sprtDecisionName(SprtDecision::continuing), "continue");
}

TEST(Sprt, RefusesUnusableParameters) {
    struct Case {
        SprtParameters p;
        std::string error;
    };
    // The second row is still accepted: both Elo limits are inclusive, and 0.5 + 0.4 stays below
    // 1. Equal hypotheses are refused like reversed ones, and 0.6 + 0.4 is refused because the sum
    // must be strictly below 1.
    const Case cases[] = {
        {{0, 5, 0.05, 0.05}, ""},
        {{-1000, 1000, 0.5, 0.4}, ""},
        {{5, 5, 0.05, 0.05}, "elo0 must be below elo1"},
        {{5, 0, 0.05, 0.05}, "elo0 must be below elo1"},
        {{0, 1e6, 0.05, 0.05}, "elo0 and elo1 must be numbers between -1000 and 1000"},
        {{std::nan(""), 5, 0.05, 0.05}, "elo0 and elo1 must be numbers between -1000 and 1000"},
        {{0, 5, 0, 0.05}, "alpha and beta must lie strictly between 0 and 1"},
        {{0, 5, 0.05, 1}, "alpha and beta must lie strictly between 0 and 1"},
        {{0, 5, 0.05, std::nan("")}, "alpha and beta must lie strictly between 0 and 1"},
        {{0, 5, 0.6, 0.4}, "alpha + beta must be below 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(sprtParametersError(c.p), c.error);
        // The same parameters passed to the test itself must yield no number and no verdict, even
        // with counts that favour one side.
        if (!c.error.empty()) {
            const SprtResult r = sprtTrinomial(c.p, Wdl{30, 10, 10});
            EXPECT_TRUE(std::isnan(r.llr));
            EXPECT_EQ(r.decision, SprtDecision::continuing);
        }
    }
}

TEST(GeneralisedLlr, RefusesBadInput) {
    const std::array<double, 3> points = {0, 0.5, 1};
    const std::array<std::int64_t, 3> counts = {1, 2, 3};
    const std::array<std::int64_t, 3> negative = {1, -2, 3};
    const std::array<std::int64_t, 2> shorter = {1, 2};
    const double s0 = scoreFromElo(0), s1 = scoreFromElo(5);
    EXPECT_TRUE(std::isnan(generalisedLlr(points, negative, s0, s1)));
    EXPECT_TRUE(std::isnan(generalisedLlr(points, shorter, s0, s1)));
    // Both scores must lie strictly inside the range of the points: 0 and 1 are its ends and are
    // refused.
    EXPECT_TRUE(std::isnan(generalisedLlr(points, counts, 0.0, s1)));
    EXPECT_TRUE(std::isnan(generalisedLlr(points, counts, s0, 1.0)));
    EXPECT_TRUE(std::isnan(generalisedLlr({}, {}, s0, s1)));
    // The order of the outcomes does not matter.
    const std::array<double, 3> reversed = {1, 0.5, 0};
    const std::array<std::int64_t, 3> reversedCounts = {3, 2, 1};
    EXPECT_NEAR(generalisedLlr(reversed, reversedCounts, s0, s1),
                generalisedLlr(points, counts, s0, s1), TOLERANCE);
}

} // namespace
} // namespace manager
