// The JSON of a series: one finished game (the runner's journal line and an entry of the
// summary), the standings of every pairing with their figures, and the summary of a run
// (its options, every game, the standings with Elo and SPRT) that tools read instead of the
// text. The match runner (also its merge) and the board's series write and read them; no state.
#pragma once
#include "manager/pairFigures.h"
#include "manager/schedule.h"
#include "manager/series.h"
#include "manager/standings.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace manager {

using Json = nlohmann::ordered_json;

// A finished game as saved: its place in the schedule and how it ended.
struct GameEntry {
    ScheduledGame slot;
    Result result = Result::none;
    std::string reason;     // the short name: "five", "time", ...
    std::string reasonText; // the sentence
    int moves = 0;
    std::string moveList; // every move, "h8i9j10"
    std::string opening;  // the opening's moves as placed (after the symmetry)
};

GameEntry gameEntry(const ScheduledGame& g, const PlayedGame& played);
Json gameJson(const GameEntry& e, const std::vector<std::string>& names);
// Nothing when a field is missing or wrong.
std::optional<GameEntry> gameFromJson(const Json& j);

// What identifies a run: two summaries merge only when they are equal.
struct RunInfo {
    std::string id; // a hash of the options that make the schedule and the seed
    std::uint64_t seed = 0;
    int scheduledGames = 0; // in the whole run, every shard together
    std::vector<std::string> names;
};

// The standings of every pairing with their figures.
Json standingsJson(const Standings& s, const std::vector<std::string>& names, bool pentanomial,
                   const SprtOptions& sprt);

// The summary written by `program`, with the front end's own `options` object; `stopped`
// says why the run ended early ("" when every game was played, "sprt", "signal", "engine").
Json summaryJson(const std::string& program, const RunInfo& run, const Json& options,
                 const std::vector<GameEntry>& games, const Standings& standings, bool pentanomial,
                 const SprtOptions& sprt, const std::string& stopped);

} // namespace manager
