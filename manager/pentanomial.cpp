/*
 * Sums and merges pair counts, and reduces them to a mean and a variance per pair, from which
 * eloEstimate makes the Elo and its interval.
 */
#include "manager/pentanomial.h"

#include <limits>

namespace manager {

std::int64_t pairs(const Pentanomial& p) {
    std::int64_t n = 0;
    for (std::int64_t c : p.count) n += c;
    return n;
}

Pentanomial& operator+=(Pentanomial& a, const Pentanomial& b) {
    for (int k = 0; k < PAIR_OUTCOMES; ++k) a.count[k] += b.count[k];
    return a;
}

EloEstimate pentanomialElo(const Pentanomial& p) {
    constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
    const std::int64_t n = pairs(p);
    bool negative = false;
    for (std::int64_t c : p.count) negative = negative || c < 0;
    if (negative || n <= 0) return {NOT_A_NUMBER, NOT_A_NUMBER, NOT_A_NUMBER, NOT_A_NUMBER};
    const double N = static_cast<double>(n);
    double s = 0;
    // k/4 is the points a game in such a pair: counts 0,0,1,0,1 give s = (0.5 + 1) / 2 = 0.75 and
    // a variance of 0.0625.
    for (int k = 0; k < PAIR_OUTCOMES; ++k) s += p.count[k] / N * (k / 4.0);
    double variance = 0;
    for (int k = 0; k < PAIR_OUTCOMES; ++k)
        variance += p.count[k] / N * (k / 4.0 - s) * (k / 4.0 - s);
    return eloEstimate(s, variance, N);
}

} // namespace manager
