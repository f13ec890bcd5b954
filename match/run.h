// One run of vorlix-match from its options to its exit status: the book, the schedule and
// this shard's part of it, the saved state when resuming, the series of games with the text,
// SGF, -msg and journal written as each game ends, and the final table and JSON summary.
// main() calls it once; the signal thread stops it through a StopSwitch.
#pragma once
#include "manager/series.h"
#include "match/options.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <vector>

namespace match {

constexpr int EXIT_DONE = 0;          // every game played, or the SPRT decided
constexpr int EXIT_ENGINE_FAILED = 1; // an engine could not be run at all
constexpr int EXIT_BAD_COMMAND = 2;   // a bad command line, book or saved run
constexpr int EXIT_SIGNAL_BASE = 128; // stopped by a signal: 128 + its number

// The game driver of one worker for these engines.
using MakeGamePlayer =
    std::function<std::unique_ptr<manager::GamePlayer>(const std::vector<manager::SeriesEngine>&)>;

// Carries a stop request from the signal thread to the series being played.
class StopSwitch {
  public:
    void stop(int signal);
    int signal() const { return signal_; }
    void attach(manager::Series* s);
    void detach() { attach(nullptr); }

  private:
    std::mutex mutex_;
    manager::Series* series_ = nullptr;
    std::atomic<int> signal_ = 0;
};

int runMatch(const MatchOptions& options, const MakeGamePlayer& makePlayer, std::ostream& out,
             std::ostream& err, StopSwitch& stopSwitch);

} // namespace match
