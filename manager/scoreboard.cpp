/*
 * Adds finished games, finished pairs and whole scoreboards to one pairing's counts, as plain
 * sums, so shards can be merged in any order.
 */
#include "manager/scoreboard.h"

namespace manager {

void addGame(Scoreboard& board, Outcome outcome, std::string_view reason) {
    switch (outcome) {
    case Outcome::win:
        ++board.games.wins;
        break;
    case Outcome::loss:
        ++board.games.losses;
        break;
    case Outcome::draw:
        ++board.games.draws;
        break;
    default:
        // Leaving here keeps the reasons in step with the games: no reason is counted without a
        // win, loss or draw.
        return; // not an outcome
    }
    const auto it = board.reasons.find(reason);
    if (it != board.reasons.end())
        ++it->second;
    else
        board.reasons.emplace(reason, 1);
}

void addPair(Scoreboard& board, Outcome first, Outcome second) {
    // A win and a draw make 2 + 1 = 3 half points, so count[3] grows.
    const int halfPoints = static_cast<int>(first) + static_cast<int>(second);
    if (halfPoints >= 0 && halfPoints < PAIR_OUTCOMES) ++board.pairs.count[halfPoints];
}

Scoreboard& operator+=(Scoreboard& a, const Scoreboard& b) {
    a.games += b.games;
    a.pairs += b.pairs;
    for (const auto& [reason, count] : b.reasons) a.reasons[reason] += count;
    return a;
}

} // namespace manager
