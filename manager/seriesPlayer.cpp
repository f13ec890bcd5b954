#include "manager/seriesPlayer.h"

namespace manager {

namespace {

// Until the core's game driver is in: every game reports that no engine can be run.
class PendingPlayer : public GamePlayer {
  public:
    PlayedGame play(const GameRequest&) override {
        PlayedGame p;
        p.couldNotRun = "the game driver is not built yet";
        return p;
    }
    void stop() override {}
};

} // namespace

std::unique_ptr<GamePlayer> makeSeriesPlayer(const std::vector<EngineSpec>&) {
    return std::make_unique<PendingPlayer>();
}

} // namespace manager
