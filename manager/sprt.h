// The sequential probability ratio test of the match runner: the generalised SPRT in logistic
// Elo on the trinomial (games) or the pentanomial (game pairs) frequencies, its bounds and its
// decision. The runner calls it after each game to stop a run; pure functions of counts.
#pragma once
#include "manager/elo.h"
#include "manager/pentanomial.h"

#include <cstdint>
#include <span>
#include <string>

namespace manager {

constexpr double SPRT_MAX_ELO = 1000.0;        // |elo0|, |elo1| above this are refused
constexpr std::size_t GSPRT_MAX_OUTCOMES = 16; // outcomes generalisedLlr takes at most

struct SprtParameters {
    double elo0 = 0.0, elo1 = 5.0;    // H0: the Elo difference is elo0; H1: it is elo1
    double alpha = 0.05, beta = 0.05; // the chances of accepting H1 under H0, and H0 under H1
};

enum class SprtDecision { continuing, acceptH0, acceptH1 };
const char* sprtDecisionName(SprtDecision d); // "continue" | "H0" | "H1"

struct SprtResult {
    double llr = 0.0, lower = 0.0, upper = 0.0;
    SprtDecision decision = SprtDecision::continuing;
};

// Why the parameters are unusable, a sentence ("elo0 must be below elo1"); "" when usable:
// elo0 < elo1, both finite with |elo| <= 1000; 0 < alpha, 0 < beta, alpha + beta < 1.
std::string sprtParametersError(const SprtParameters& p);

// lower = log(beta / (1 - alpha)), upper = log((1 - beta) / alpha).
double sprtLowerBound(const SprtParameters& p);
double sprtUpperBound(const SprtParameters& p);

// acceptH1 when llr >= upper, acceptH0 when llr <= lower, else (and for a NaN llr) continuing.
SprtDecision sprtDecision(const SprtParameters& p, double llr);

// The generalised log-likelihood ratio of "expected score s1" against "expected score s0"
// for outcomes worth points[k] (in any order; the extremes bound the possible scores) seen
// counts[k] times: log(max L(q : E_q = s1) / max L(q : E_q = s0)) over all distributions q on
// the outcomes. Each constrained maximum is exact, by the Lagrange multiplier:
// q_k = f_k / (1 + lambda (points[k] - s)), f_k = counts[k] / N, lambda the root of
// sum f_k (points[k] - s) / (1 + lambda (points[k] - s)) = 0 found by bisection. When s lies
// outside the observed outcomes' range the root is at the end of lambda's range and the
// unobserved extreme outcome takes the rest of the mass. No pseudo-counts are added.
// Then LLR = sum counts[k] log(q1_k / q0_k). 0 with no observations; NaN when the sizes
// differ or exceed GSPRT_MAX_OUTCOMES, a count is negative, or s0 or s1 is not strictly between the
// extreme points.
double generalisedLlr(std::span<const double> points, std::span<const std::int64_t> counts,
                      double s0, double s1);

// The SPRT on games: outcomes 0, 1/2, 1 counted L, D, W; s = scoreFromElo(elo).
SprtResult sprtTrinomial(const SprtParameters& p, const Wdl& r);
// The SPRT on game pairs: outcomes 0, 1/4, 1/2, 3/4, 1 (mean points a game of the pair)
// counted by the pentanomial.
SprtResult sprtPentanomial(const SprtParameters& p, const Pentanomial& pairs);

} // namespace manager
