/*
 * Estimates Elo, its margin, LOS and an SPRT ratio from the counts of one pairing. Both public
 * functions first reduce the counts to a Sample, so single games and pairs go through the same
 * formulas.
 */
#include "match/statsBridge.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Interim figures, by the normal approximation, until the statistics modules are merged.
namespace match {

namespace {

constexpr double Z95 = 1.959963984540054;

// A score of 0.75 gives about 191. The clamp keeps a score of 0 or 1 finite, at about -2400 or
// 2400.
double eloOfScore(double s) {
    s = std::clamp(s, 1e-6, 1 - 1e-6);
    return -400 * std::log10(1 / s - 1);
}
double scoreOfElo(double e) {
    return 1 / (1 + std::pow(10, -e / 400));
}

// The score's mean and variance per observation: games (1, 0.5, 0) or pairs (0..1 by 0.25).
struct Sample {
    double n = 0, mean = 0.5, variance = 0;
};
Sample sample(const manager::PairStandings& p, bool pentanomial) {
    std::vector<std::pair<double, double>> cells; // score, count
    if (pentanomial)
        for (int k = 0; k < manager::PENTANOMIAL_CELLS; ++k)
            cells.emplace_back(k / 4.0, p.pentanomial[static_cast<std::size_t>(k)]);
    else
        cells = {{1.0, p.wins}, {0.5, p.draws}, {0.0, p.losses}};
    Sample s;
    for (const auto& [x, c] : cells) s.n += c;
    // An empty sample keeps its defaults and avoids dividing by zero.
    if (s.n == 0) return s;
    s.mean = 0;
    for (const auto& [x, c] : cells) s.mean += x * c / s.n;
    for (const auto& [x, c] : cells) s.variance += (x - s.mean) * (x - s.mean) * c / s.n;
    return s;
}

} // namespace

EloFigures eloFigures(const manager::PairStandings& p, bool pentanomial) {
    EloFigures f;
    const int games = p.games();
    f.drawRatio = games ? static_cast<double>(p.draws) / games : 0;
    const int decisive = p.wins + p.losses;
    // Draws are left out. 30 wins and 20 losses give erf(10 / 10), so about 0.92; equal counts
    // give 0.5.
    if (decisive > 0) f.los = 0.5 * (1 + std::erf((p.wins - p.losses) / std::sqrt(2.0 * decisive)));
    const Sample s = sample(p, pentanomial);
    if (s.n == 0) return f;
    f.elo = eloOfScore(s.mean);
    const double se = std::sqrt(s.variance / s.n);
    f.margin = (eloOfScore(s.mean + Z95 * se) - eloOfScore(s.mean - Z95 * se)) / 2;
    return f;
}

SprtFigures sprtFigures(const manager::PairStandings& p, const SprtOptions& o, bool pentanomial) {
    SprtFigures f;
    f.lower = std::log(o.beta / (1 - o.alpha));
    f.upper = std::log((1 - o.beta) / o.alpha);
    const Sample s = sample(p, pentanomial);
    // If all results are alike the variance is 0 and the ratio would divide by it, so llr stays 0
    // with no decision.
    if (s.n == 0 || s.variance <= 0) return f;
    const double s0 = scoreOfElo(o.elo0), s1 = scoreOfElo(o.elo1);
    // Positive when the mean lies above the midpoint of s0 and s1, negative below it.
    f.llr = s.n * (s1 - s0) * (2 * s.mean - s0 - s1) / (2 * s.variance);
    if (f.llr >= f.upper)
        f.decision = SprtDecision::h1;
    else if (f.llr <= f.lower)
        f.decision = SprtDecision::h0;
    return f;
}

} // namespace match
