#include "manager/sprt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace manager {

namespace {

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
constexpr int BISECTION_STEPS = 200; // far below one ulp of lambda's range (at most 2^-190 wide)

constexpr std::array<double, 3> TRINOMIAL_POINTS = {0.0, 0.5, 1.0};
constexpr std::array<double, PAIR_OUTCOMES> PAIR_POINTS = {0.0, 0.25, 0.5, 0.75, 1.0};

// The derivative of the dual, sum f_k d_k / (1 + lambda d_k) with d_k = points[k] - s: it
// decreases with lambda, and its root gives the constrained maximum.
double dualSlope(std::span<const double> points, std::span<const double> freq, double s,
                 double lambda) {
    constexpr double INF = std::numeric_limits<double>::infinity();
    double sum = 0;
    for (std::size_t k = 0; k < points.size(); ++k) {
        if (freq[k] <= 0) continue;
        const double d = points[k] - s, denominator = 1 + lambda * d;
        // Past an observed outcome's pole (reached by rounding at the end of the range).
        if (denominator <= 0) return d > 0 ? INF : -INF;
        sum += freq[k] * d / denominator;
    }
    return sum;
}

// The Lagrange multiplier of the maximum likelihood under E_q = s (see generalisedLlr).
double multiplier(std::span<const double> points, std::span<const double> freq, double s) {
    double minPoint = points[0], maxPoint = points[0];
    bool minSeen = false, maxSeen = false;
    for (double a : points) minPoint = std::min(minPoint, a), maxPoint = std::max(maxPoint, a);
    for (std::size_t k = 0; k < points.size(); ++k) {
        minSeen = minSeen || (points[k] == minPoint && freq[k] > 0);
        maxSeen = maxSeen || (points[k] == maxPoint && freq[k] > 0);
    }
    // Every q_k stays >= 0 for lambda in [lo, hi], unobserved outcomes included.
    double lo = -1 / (maxPoint - s), hi = 1 / (s - minPoint);
    // An unobserved extreme can take mass: then the slope is finite at that end of the range,
    // and when it has the wrong sign there the maximum sits at that end.
    if (!maxSeen && dualSlope(points, freq, s, lo) <= 0) return lo;
    if (!minSeen && dualSlope(points, freq, s, hi) >= 0) return hi;
    for (int step = 0; step < BISECTION_STEPS; ++step) {
        const double mid = lo + (hi - lo) / 2;
        if (mid <= lo || mid >= hi) break;
        (dualSlope(points, freq, s, mid) > 0 ? lo : hi) = mid;
    }
    return lo + (hi - lo) / 2;
}

SprtResult sprtOn(const SprtParameters& p, std::span<const double> points,
                  std::span<const std::int64_t> counts) {
    SprtResult r;
    r.lower = sprtLowerBound(p);
    r.upper = sprtUpperBound(p);
    r.llr = sprtParametersError(p).empty()
                ? generalisedLlr(points, counts, scoreFromElo(p.elo0), scoreFromElo(p.elo1))
                : NOT_A_NUMBER;
    r.decision = sprtDecision(p, r.llr);
    return r;
}

} // namespace

const char* sprtDecisionName(SprtDecision d) {
    switch (d) {
    case SprtDecision::acceptH0:
        return "H0";
    case SprtDecision::acceptH1:
        return "H1";
    case SprtDecision::continuing:
        break;
    }
    return "continue";
}

std::string sprtParametersError(const SprtParameters& p) {
    const auto usableElo = [](double e) {
        return std::isfinite(e) && std::fabs(e) <= SPRT_MAX_ELO;
    };
    if (!usableElo(p.elo0) || !usableElo(p.elo1))
        return "elo0 and elo1 must be numbers between -1000 and 1000";
    if (!(p.elo0 < p.elo1)) return "elo0 must be below elo1";
    if (!(p.alpha > 0 && p.alpha < 1) || !(p.beta > 0 && p.beta < 1))
        return "alpha and beta must lie strictly between 0 and 1";
    if (!(p.alpha + p.beta < 1)) return "alpha + beta must be below 1";
    return "";
}

double sprtLowerBound(const SprtParameters& p) {
    return std::log(p.beta / (1 - p.alpha));
}

double sprtUpperBound(const SprtParameters& p) {
    return std::log((1 - p.beta) / p.alpha);
}

SprtDecision sprtDecision(const SprtParameters& p, double llr) {
    if (llr >= sprtUpperBound(p)) return SprtDecision::acceptH1;
    if (llr <= sprtLowerBound(p)) return SprtDecision::acceptH0;
    return SprtDecision::continuing;
}

double generalisedLlr(std::span<const double> points, std::span<const std::int64_t> counts,
                      double s0, double s1) {
    if (points.empty() || points.size() != counts.size() || points.size() > GSPRT_MAX_OUTCOMES)
        return NOT_A_NUMBER;
    const auto [minIt, maxIt] = std::minmax_element(points.begin(), points.end());
    const auto inside = [&](double s) { return s > *minIt && s < *maxIt; };
    if (!inside(s0) || !inside(s1)) return NOT_A_NUMBER;
    double n = 0;
    for (std::int64_t c : counts) {
        if (c < 0) return NOT_A_NUMBER;
        n += static_cast<double>(c);
    }
    if (n == 0) return 0.0;
    std::array<double, GSPRT_MAX_OUTCOMES> freqStore{};
    for (std::size_t k = 0; k < counts.size(); ++k) freqStore[k] = counts[k] / n;
    const std::span<const double> freq(freqStore.data(), counts.size());
    const double lambda0 = multiplier(points, freq, s0), lambda1 = multiplier(points, freq, s1);
    // log q1_k - log q0_k = log(1 + lambda0 d0_k) - log(1 + lambda1 d1_k): the f_k cancel.
    double llr = 0;
    for (std::size_t k = 0; k < points.size(); ++k)
        if (counts[k] > 0)
            llr += counts[k] * (std::log1p(lambda0 * (points[k] - s0)) -
                                std::log1p(lambda1 * (points[k] - s1)));
    return llr;
}

SprtResult sprtTrinomial(const SprtParameters& p, const Wdl& r) {
    const std::array<std::int64_t, 3> counts = {r.losses, r.draws, r.wins};
    return sprtOn(p, TRINOMIAL_POINTS, counts);
}

SprtResult sprtPentanomial(const SprtParameters& p, const Pentanomial& pairs) {
    return sprtOn(p, PAIR_POINTS, pairs.count);
}

} // namespace manager
