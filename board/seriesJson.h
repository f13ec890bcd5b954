// The JSON of a series: the series object (settings, standings with their figures, the games
// under way with their moves, the finished games), the boards object (the games under way
// alone) and the match runner's summary of its finished games. The series and the server call
// it.
#pragma once
#include "board/series.h"

#include <string>
#include <vector>

namespace board {

std::string seriesObjectText(const SeriesRecord& record);
std::string seriesBoardsText(const SeriesRecord& record); // {"running": [...]}
std::string seriesSummaryText(const SeriesRecord& record, const std::vector<GameEntry>& games);

} // namespace board
