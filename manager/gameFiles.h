// The per-game texts of a series as each game ends: the SGF game (players, result, how it
// ended, each move's time, the opening's stones marked) and the block of the engines' MESSAGE
// lines for the runner's -msg file. The match runner and the board's series write them; pure
// formatting, no state.
#pragma once
#include "manager/schedule.h"
#include "manager/series.h"

#include <string>
#include <vector>

namespace manager {

// (;FF[4]GM[4]GN[n]EV[A x B]DT[..]RO[round.n]RU[r]SZ[s]PB[A]PW[B]RE[B+1|W+1|0]TE[how]
// ;B[hh]C[opening move]...;W[ih]C[12ms]...) followed by a blank line.
std::string sgfGame(const ScheduledGame& g, const std::vector<std::string>& names,
                    const PlayedGame& played, const std::string& dateTime);

// "Game 3: A (black) vs B (white)", then "A: MESSAGE ..." for each line, then a blank line.
std::string messageBlock(const ScheduledGame& g, const std::vector<std::string>& names,
                         const PlayedGame& played);

// "2026.12.22 09:27:42", the local time now.
std::string sgfDateTime();

} // namespace manager
