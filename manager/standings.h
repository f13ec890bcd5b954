// The standings of a match: a scoreboard for each pairing (the first engine's wins, losses and
// draws, the pentanomial of its game pairs, the games of each end reason), kept by pairing
// the two games of one opening as they finish, in whatever order. The series adds every
// finished game; a resumed run and a merge of shards add the saved ones.
#pragma once
#include "manager/game.h"
#include "manager/schedule.h"
#include "manager/scoreboard.h"

#include <string_view>
#include <unordered_map>
#include <vector>

namespace manager {

struct PairStandings {
    int first = 0, second = 0; // engines; the counts are the first one's
    Scoreboard board;
};

// The score of one game with this result for `engine`.
Outcome outcomeFor(const ScheduledGame& g, Result result, int engine);

class Standings {
  public:
    // The pairings in the order the schedule meets them.
    explicit Standings(const std::vector<ScheduledGame>& schedule);
    void add(const ScheduledGame& g, Result result, std::string_view reason);
    const std::vector<PairStandings>& pairs() const { return pairs_; }
    const PairStandings* find(int first, int second) const;
    Scoreboard total() const; // every pairing's counts together

  private:
    PairStandings& pair(int first, int second); // added when new
    std::vector<PairStandings> pairs_;
    std::unordered_map<int, Outcome> waiting_; // a game pair's unit -> its first finished game
};

} // namespace manager
