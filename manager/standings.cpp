#include "manager/standings.h"

namespace manager {

int halfPoints(const ScheduledGame& g, Result result, int engine) {
    if (result == Result::draw || result == Result::none) return 1;
    const int winner = result == Result::blackWins ? g.black : g.white;
    return winner == engine ? 2 : 0;
}

Standings::Standings(const std::vector<ScheduledGame>& schedule) {
    for (const ScheduledGame& g : schedule) pair(g.first, g.second);
}

PairStandings& Standings::pair(int first, int second) {
    for (PairStandings& p : pairs_)
        if (p.first == first && p.second == second) return p;
    pairs_.push_back({first, second});
    return pairs_.back();
}

const PairStandings* Standings::find(int first, int second) const {
    for (const PairStandings& p : pairs_)
        if (p.first == first && p.second == second) return &p;
    return nullptr;
}

void Standings::add(const ScheduledGame& g, Result result) {
    PairStandings& p = pair(g.first, g.second);
    const int half = halfPoints(g, result, g.first);
    (half == 2 ? p.wins : half == 0 ? p.losses : p.draws)++;
    if (!g.paired) return;
    const auto [it, first] = waiting_.try_emplace(g.unit, half);
    if (first) return;
    ++p.pentanomial[static_cast<std::size_t>(it->second + half)];
    waiting_.erase(it);
}

} // namespace manager
