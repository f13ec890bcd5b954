// Elo from game pairs (the two games of one opening, colours swapped): the pentanomial counts
// of pairs by the points the first engine took in both (0, 1/2, 1, 3/2, 2), and the score
// and logistic Elo with its 95% interval from the pairs' variance. The match runner calls
// these; they are pure functions of counts and hold no state.
#pragma once
#include "manager/elo.h"

#include <array>
#include <cstdint>

namespace manager {

constexpr int PAIR_OUTCOMES = 5;

// count[k] is the number of pairs in which the first engine took k/2 points (k = 0..4), i.e.
// k half points over the two games.
struct Pentanomial {
    std::array<std::int64_t, PAIR_OUTCOMES> count{};
    bool operator==(const Pentanomial&) const = default;
};

std::int64_t pairs(const Pentanomial& p);
Pentanomial& operator+=(Pentanomial& a, const Pentanomial& b);

// Pentanomial estimate (the variance of a pair's mean, as chess testing frameworks take it).
// With N pairs and x_k = k/4 the mean points a game of a pair with k half points:
// s = sum count[k] x_k / N; var = sum count[k] (x_k - s)^2 / N (per pair); eloEstimate(s, var, N),
// so the standard error of s is sqrt(var / N), N counting pairs. No pairs
// or a negative count give NaN; the infinite and zero-width cases are as in trinomialElo.
EloEstimate pentanomialElo(const Pentanomial& p);

} // namespace manager
