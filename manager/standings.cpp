/*
 * Counts finished games into one scoreboard per pairing. add() finds the pairing, scores the game
 * for its first engine, and parks the first finished game of a paired unit in waiting_ until its
 * partner arrives.
 */
#include "manager/standings.h"

namespace manager {

Outcome outcomeFor(const ScheduledGame& g, Result result, int engine) {
    if (result != Result::blackWins && result != Result::whiteWins) return Outcome::draw;
    const int winner = result == Result::blackWins ? g.black : g.white;
    return winner == engine ? Outcome::win : Outcome::loss;
}

Standings::Standings(const std::vector<ScheduledGame>& schedule) {
    for (const ScheduledGame& g : schedule) pair(g.first, g.second);
}

PairStandings& Standings::pair(int first, int second) {
    for (PairStandings& p : pairs_)
        if (p.first == first && p.second == second) return p;
    // Growing the vector may move its elements, so a reference returned earlier must not be held
    // across a call that adds a pairing.
    pairs_.push_back({first, second, {}});
    return pairs_.back();
}

const PairStandings* Standings::find(int first, int second) const {
    for (const PairStandings& p : pairs_)
        if (p.first == first && p.second == second) return &p;
    return nullptr;
}

void Standings::add(const ScheduledGame& g, Result result, std::string_view reason) {
    PairStandings& p = pair(g.first, g.second);
    const Outcome outcome = outcomeFor(g, result, g.first);
    addGame(p.board, outcome, reason);
    if (!g.paired) return;
    // If unit 7 first brings a win, it is stored; when a loss follows, win and loss are counted as
    // one pair and the entry is erased.
    const auto [it, first] = waiting_.try_emplace(g.unit, outcome);
    if (first) return;
    addPair(p.board, it->second, outcome);
    waiting_.erase(it);
}

Scoreboard Standings::total() const {
    Scoreboard sum;
    for (const PairStandings& p : pairs_) sum += p.board;
    return sum;
}

} // namespace manager
