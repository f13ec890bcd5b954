// The series' game player on the core's game driver: one worker's engines, started for its
// first game and kept from game to game, started afresh after a game that lost one; each game
// played by playGame, or by the front end's own driving of one game on the same core.
// The series creates one per worker.
#pragma once
#include "manager/engineGame.h"
#include "manager/series.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace manager {

// Plays one game of the series to its end and waits for it, as playGame does (the engines in
// `engines` reused, the ones to keep left there); a front end may play it as one of its own
// games, watched by `observer` as well.
using PlayOne = std::function<GameEnd(const SeriesGame&, const GameSetup&, GameObserver& observer,
                                      GameEngines& engines, const std::atomic<bool>* stop)>;

std::unique_ptr<GamePlayer> makeSeriesPlayer(const std::vector<SeriesEngine>& engines,
                                             PlayOne playOne = {});

} // namespace manager
