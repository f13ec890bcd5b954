/*
 * Turns one pairing's counts into the figures shown for it, and converts a result to its text and
 * back, with resultText as the one table both directions use.
 */
#include "manager/pairFigures.h"

#include "manager/pentanomial.h"

namespace manager {

double score(const PairStandings& p) {
    const Wdl& r = p.board.games;
    const auto n = games(r);
    return n ? (r.wins + 0.5 * r.draws) / static_cast<double>(n) : 0.5;
}

PairFigures pairFigures(const PairStandings& p, bool pentanomial, const SprtOptions& s) {
    PairFigures f;
    const Scoreboard& b = p.board;
    // Only Elo and the SPRT switch to the pair counts; LOS and the draw ratio are taken from the
    // single games in both modes.
    f.elo = pentanomial ? pentanomialElo(b.pairs) : trinomialElo(b.games);
    f.los = likelihoodOfSuperiority(b.games);
    f.drawRatio = drawRatio(b.games);
    f.sprtOn = s.on;
    if (s.on) f.sprt = pentanomial ? sprtPentanomial(s.p, b.pairs) : sprtTrinomial(s.p, b.games);
    return f;
}

const char* resultText(Result r) {
    switch (r) {
    case Result::blackWins:
        return "1-0";
    case Result::whiteWins:
        return "0-1";
    case Result::draw:
        return "1/2-1/2";
    case Result::none:
        break;
    }
    return "*";
}

Result resultFromText(const std::string& text) {
    for (const Result r : {Result::blackWins, Result::whiteWins, Result::draw})
        if (text == resultText(r)) return r;
    return Result::none;
}

} // namespace manager
