// The figures the runner prints and saves for one pairing (Elo with its 95% interval, LOS,
// draw ratio, the SPRT's log-likelihood ratio and bounds), taken from the statistics modules:
// from the pentanomial pairs with -repeat, else from wins, losses and draws.
#pragma once
#include "manager/standings.h"
#include "match/options.h"

namespace match {

struct EloFigures {
    double elo = 0, margin = 0; // the 95% interval is elo +- margin
    double los = 0.5, drawRatio = 0;
};
EloFigures eloFigures(const manager::PairStandings& p, bool pentanomial);

enum class SprtDecision { none, h0, h1 };
struct SprtFigures {
    double llr = 0, lower = 0, upper = 0;
    SprtDecision decision = SprtDecision::none;
};
SprtFigures sprtFigures(const manager::PairStandings& p, const SprtOptions& s, bool pentanomial);

} // namespace match
