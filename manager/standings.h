// The standings of a match: for each pairing, the wins, losses and draws of its first engine
// and, for the game pairs of -repeat, the pentanomial counts (the points of both games of one
// opening: 0, 0.5, 1, 1.5 or 2). The series adds every finished game; a resumed run or a
// merge of shards adds the saved games. Plain counts, no statistics.
#pragma once
#include "manager/game.h"
#include "manager/schedule.h"

#include <array>
#include <unordered_map>
#include <vector>

namespace manager {

constexpr int PENTANOMIAL_CELLS = 5; // index = half points of the pair, 0..4

struct PairStandings {
    int first = 0, second = 0; // engines; the counts are the first one's
    int wins = 0, losses = 0, draws = 0;
    std::array<int, PENTANOMIAL_CELLS> pentanomial{};
    int games() const { return wins + losses + draws; }
    double score() const { return games() ? (wins + 0.5 * draws) / games() : 0.5; }
};

// 2, 1 or 0: the half points `engine` took from a game with this result.
int halfPoints(const ScheduledGame& g, Result result, int engine);

class Standings {
  public:
    // The pairings in the order the schedule meets them.
    explicit Standings(const std::vector<ScheduledGame>& schedule);
    void add(const ScheduledGame& g, Result result);
    const std::vector<PairStandings>& pairs() const { return pairs_; }
    const PairStandings* find(int first, int second) const;

  private:
    PairStandings& pair(int first, int second); // added when new
    std::vector<PairStandings> pairs_;
    std::unordered_map<int, int>
        waiting_; // a game pair's unit -> the half points of its first game
};

} // namespace manager
