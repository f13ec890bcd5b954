// The runner's text output, for a person and for the scripts that read it: the line of a
// finished game, the standings of a pairing (the "Score of" line, the pentanomial, Elo and
// SPRT lines) and the final table of how the games ended. Pure formatting, no state.
#pragma once
#include "manager/pairFigures.h"
#include "manager/schedule.h"
#include "manager/series.h"
#include "manager/sprt.h"
#include "manager/standings.h"
#include "match/options.h"

#include <string>
#include <vector>

namespace match {

using manager::resultFromText;
using manager::resultText;

// "Finished game 3 (A vs B): 1-0 {black made five in a row}, 23 moves": black first.
std::string gameLine(const manager::ScheduledGame& g, const std::vector<std::string>& names,
                     manager::Result result, const std::string& reasonText, int moves);

// A pairing's figures, from the manager core.
using manager::pairFigures;
using manager::PairFigures;
using manager::score;

// The standings of one pairing, one line each:
//   Score of A vs B: W - L - D [0.xxx] N
//   Ptnml(0-2): [a, b, c, d, e]                 (with -repeat)
//   Elo difference: E +/- M, LOS: L %, DrawRatio: R %
//   SPRT: llr X (P%), lbound LO, ubound HI[ - H1 was accepted]   (with -sprt)
std::string standingsText(const manager::PairStandings& p, const std::vector<std::string>& names,
                          bool pentanomial, const SprtOptions& sprt);

// The counts of each end reason, most frequent first, after the final standings.
std::string reasonTable(const manager::Scoreboard& total);

} // namespace match
