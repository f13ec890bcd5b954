/*
 * Turns win, loss and draw counts into Elo figures and into the text that shows them. trinomialElo
 * reduces the counts to a mean score and a variance per game, and eloEstimate maps that score and
 * both ends of its interval through eloFromScore. Counts that cannot be used come back as NaN
 * instead of an error, and eloText prints those as "nan".
 */
#include "manager/elo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace manager {

namespace {
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr int MAX_DECIMALS = 9;
} // namespace

Wdl& operator+=(Wdl& a, const Wdl& b) {
    a.wins += b.wins;
    a.losses += b.losses;
    a.draws += b.draws;
    return a;
}

double eloFromScore(double score) {
    // Written as a negated range test so that a NaN score, which fails both comparisons, is
    // refused too.
    if (!(score >= 0.0 && score <= 1.0)) return NOT_A_NUMBER;
    if (score == 0.0) return -INF;
    if (score == 1.0) return INF;
    return -ELO_SCALE * std::log10(1.0 / score - 1.0);
}

double scoreFromElo(double elo) {
    return 1.0 / (1.0 + std::pow(10.0, -elo / ELO_SCALE));
}

EloEstimate eloEstimate(double score, double variance, double n) {
    const double margin = Z_95 * std::sqrt(variance / n);
    // Clamped so that an interval reaching past 0 or 1 ends at -inf or +inf, not NaN.
    return {score, eloFromScore(score), eloFromScore(std::fmax(score - margin, 0.0)),
            eloFromScore(std::fmin(score + margin, 1.0))};
}

EloEstimate trinomialElo(const Wdl& r) {
    const std::int64_t n = games(r);
    if (r.wins < 0 || r.losses < 0 || r.draws < 0 || n <= 0)
        return {NOT_A_NUMBER, NOT_A_NUMBER, NOT_A_NUMBER, NOT_A_NUMBER};
    const double N = static_cast<double>(n);
    const double w = r.wins / N, l = r.losses / N, d = r.draws / N;
    const double s = w + d / 2;
    // With 3 wins and 1 loss, s is 0.75 and the variance 0.1875. The margin is then about 0.42, so
    // the upper end passes 1 and becomes +inf, while the lower end, about 0.33, gives about -126.
    const double variance = w * (1 - s) * (1 - s) + l * s * s + d * (0.5 - s) * (0.5 - s);
    return eloEstimate(s, variance, N);
}

double likelihoodOfSuperiority(const Wdl& r) {
    if (r.wins < 0 || r.losses < 0 || r.draws < 0) return NOT_A_NUMBER;
    const std::int64_t decisive = r.wins + r.losses;
    // Without this the division below would be 0 / 0 and give NaN.
    if (decisive == 0) return 0.5;
    return 0.5 * (1.0 + std::erf(static_cast<double>(r.wins - r.losses) /
                                 std::sqrt(2.0 * static_cast<double>(decisive))));
}

double drawRatio(const Wdl& r) {
    const std::int64_t n = games(r);
    if (r.wins < 0 || r.losses < 0 || r.draws < 0 || n <= 0) return NOT_A_NUMBER;
    return static_cast<double>(r.draws) / static_cast<double>(n);
}

std::string eloText(double elo, int decimals) {
    if (std::isnan(elo)) return "nan";
    if (std::isinf(elo)) return elo > 0 ? "+inf" : "-inf";
    decimals = std::clamp(decimals, 0, MAX_DECIMALS);
    char text[64];
    // Rounded first so that -0.001 prints as 0.00, not as -0.00.
    const double unit = std::pow(10.0, decimals);
    const double rounded = std::round(elo * unit) / unit;
    // Only a positive figure needs the forced sign: a negative one brings its own, and zero is
    // shown without.
    std::snprintf(text, sizeof text, rounded > 0 ? "%+.*f" : "%.*f", decimals,
                  rounded == 0 ? 0.0 : rounded);
    return text;
}

} // namespace manager
