// The scoreboard of one pairing: its games from the first engine's view (wins, losses,
// draws), the pentanomial of its finished game pairs, and how many games ended for each
// reason. The match runner keeps one per pairing and adds shards' scoreboards together; plain
// data, no state beyond the counts.
#pragma once
#include "manager/elo.h"
#include "manager/pentanomial.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace manager {

// One game's result from the first engine's view; the value is its half points.
enum class Outcome { loss = 0, draw = 1, win = 2 };

struct Scoreboard {
    Wdl games;
    Pentanomial pairs;
    std::map<std::string, std::int64_t, std::less<>> reasons; // a reason's name -> its games
    bool operator==(const Scoreboard&) const = default;
};

// Counts one finished game in `games` and under `reason` (a name the runner chooses, such
// as "five", "time", "crash").
void addGame(Scoreboard& board, Outcome outcome, std::string_view reason);

// Counts one finished pair (both games of an opening) in `pairs`: the first engine's half
// points over the two games index the pentanomial. The games themselves go through addGame.
void addPair(Scoreboard& board, Outcome first, Outcome second);

// Adds b's counts to a: the scoreboard of both sets of games (shards of one run).
Scoreboard& operator+=(Scoreboard& a, const Scoreboard& b);

} // namespace manager
