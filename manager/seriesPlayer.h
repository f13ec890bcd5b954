// The series' game player on the core's game driver: one worker's engines, started for its
// first game and kept from game to game, started afresh after a game that lost one.
// The series creates one per worker.
#pragma once
#include "manager/series.h"

#include <memory>
#include <vector>

namespace manager {

std::unique_ptr<GamePlayer> makeSeriesPlayer(const std::vector<SeriesEngine>& engines);

} // namespace manager
