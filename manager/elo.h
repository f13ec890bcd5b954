// Elo from the results of one pairing counted game by game (wins, losses, draws: the
// trinomial): the score, the logistic Elo difference with its 95% interval, the likelihood of
// superiority and the draw ratio, plus the score <-> Elo conversions the other statistics use.
// The match runner calls these; they are pure functions of counts and hold no state.
#pragma once
#include <cstdint>
#include <string>

namespace manager {

constexpr double Z_95 = 1.959963984540054; // two-sided 95% quantile of the standard normal
constexpr double ELO_SCALE = 400.0;        // logistic Elo: a score of 10/11 is +400

// One pairing's games from the first engine's view.
struct Wdl {
    std::int64_t wins = 0, losses = 0, draws = 0;
    bool operator==(const Wdl&) const = default;
};

inline std::int64_t games(const Wdl& r) {
    return r.wins + r.losses + r.draws;
}
Wdl& operator+=(Wdl& a, const Wdl& b);

// An estimate from counts. score is the mean points a game (win 1, draw 1/2, loss 0) and
// elo = eloFromScore(score); [eloLow, eloHigh] is the 95% interval. With no games (or a
// negative count) every field is NaN. A score of 1 or 0 (all wins, all losses) gives an elo
// of +inf or -inf, and an interval end is +-inf where the score's interval reaches 1 or 0.
// When the score does not vary (all draws, all wins) the interval has zero width.
struct EloEstimate {
    double score, elo, eloLow, eloHigh;
};

// Logistic Elo of a score: -400 log10(1/s - 1); +inf at s = 1, -inf at s = 0, NaN outside [0, 1].
double eloFromScore(double score);
// Expected score of an Elo difference: 1 / (1 + 10^(-elo/400)).
double scoreFromElo(double elo);

// The estimate from the mean score s of n samples whose points have the variance `variance`
// (per sample): the standard error of s is sqrt(variance / n) and the interval is
// eloFromScore(s -+ 1.96 sqrt(variance / n)), the score's normal interval mapped through the
// logistic; an end past 0 or 1 is -inf or +inf.
EloEstimate eloEstimate(double score, double variance, double n);

// Trinomial estimate. s = (W + D/2) / N; the variance of one game's points is
// var = (W (1-s)^2 + L s^2 + D (1/2-s)^2) / N; eloEstimate(s, var, N).
EloEstimate trinomialElo(const Wdl& r);

// Likelihood of superiority, 0.5 (1 + erf((W - L) / sqrt(2 (W + L)))): the chance that the
// first engine is the stronger, draws left out. 0.5 when W + L = 0; NaN for a negative count.
double likelihoodOfSuperiority(const Wdl& r);

// D / N; NaN with no games or a negative count.
double drawRatio(const Wdl& r);

// An Elo figure as printed: "+190.85", "-12.00", "0.00"; "+inf", "-inf"; "nan".
std::string eloText(double elo, int decimals = 2);

} // namespace manager
