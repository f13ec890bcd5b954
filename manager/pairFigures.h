// A pairing's figures as the front ends show them: its score, Elo with its interval (from
// the game pairs when colours are swapped, else from the games), LOS, draw ratio and the SPRT
// on the same counts; and the text of a result. The match runner and the board call these on
// the standings; pure functions of counts.
#pragma once
#include "manager/elo.h"
#include "manager/game.h"
#include "manager/sprt.h"
#include "manager/standings.h"

#include <string>

namespace manager {

struct SprtOptions {
    bool on = false;
    SprtParameters p; // defaults elo0=0 elo1=5 alpha=0.05 beta=0.05
};

struct PairFigures {
    EloEstimate elo;
    double los = 0.5, drawRatio = 0;
    bool sprtOn = false;
    SprtResult sprt;
};
PairFigures pairFigures(const PairStandings& p, bool pentanomial, const SprtOptions& s);
double score(const PairStandings& p); // (W + D/2) / N; 0.5 with no games

// "1-0", "0-1", "1/2-1/2" ("*" while unfinished), black's score first.
const char* resultText(Result r);
Result resultFromText(const std::string& text); // none when unknown

} // namespace manager
